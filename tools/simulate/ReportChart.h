#pragma once
// The simulation's chart as an SVG picture: a bar chart of the completed rounds by stars (with the
// failed rounds beside them) and a line of the stored total score over the rounds, with the ranks'
// thresholds drawn across it.
#include <string>

#include "simulate/SimulationReport.h"

namespace Quorvane::Simulate {

class ReportChart {
public:
    static std::string Svg(const SimulationReport& report);

    // A step of 1, 2 or 5 times a power of ten that splits 0..max into at most `most` parts.
    static double NiceStep(double max, int most);
    // Text made safe for an SVG text node or attribute.
    static std::string Escape(const std::string& text);
};

}  // namespace Quorvane::Simulate
