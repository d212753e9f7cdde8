#pragma once
// The collision layers of the trigger volumes of fruits and targets, and the rows of the layer
// matrix for them. A fruit's volume is heard on one side only for what sets off a crazy fruit's
// effect (layer 3) and for the holders (layer 6); the targets' volumes, on the other, take any touch
// as the blow that sets a target free, a fruit's volume included. So the fruit's volume meets those
// three and nothing else, and the fruits heaped on the ground make no pairs of a volume with the
// fruits around it, which no handler would read.
namespace Quorvane {

class TriggerLayers {
public:
    static constexpr int kFruit = 8;
    static constexpr int kTarget = 9;  // meets every layer, as the target's object does

    // Sets the running engine's matrix for them (a new engine starts with every pair meeting);
    // costs nothing once set.
    static void Apply();
};

}  // namespace Quorvane
