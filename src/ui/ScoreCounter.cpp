/*
 * Polls a score each frame and writes it as decimal text to the label on its own object, so the
 * code that changes a score need not notify it.
 */
#include "ui/ScoreCounter.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/ui/TextGraphic.h"
#include "play/ScoreManager.h"
#include "services/Storage.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(ScoreCounter);

void ScoreCounter::Serialize(Engine::Archive& a) { a.Field("IsTotal", IsTotal); }

Engine::TextGraphic* ScoreCounter::Text() {
    if (!mText) mText = GetComponent<Engine::TextGraphic>();
    return mText.get();
}

void ScoreCounter::Update() {
    Engine::TextGraphic* label = Text();
    if (!label) {
        // Warns once per component, not every frame; the lookup still repeats each frame, so a
        // label added later is picked up.
        if (!mWarned) Engine::Log::Warning("Score text \"" + gameObject().name() + "\" has no label to write to");
        mWarned = true;
        return;
    }
    // Labels render again only when the text changes, so writing it every frame is cheap.
    label->text(std::to_string(IsTotal ? Storage::Instance().Score() : ScoreManager::GetScore()));
}

}  // namespace Quorvane
