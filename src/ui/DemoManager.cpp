#include "ui/DemoManager.h"

#include "core/GameManager.h"
#include "data/Fruit.h"
#include "data/Sound.h"
#include "data/Target.h"
#include "platform/base/Log.h"
#include "platform/scene/Archive.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/ui/TextGraphic.h"
#include "play/HolderManager.h"
#include "play/ThrowManager.h"
#include "play/Thrower.h"
#include "services/I18n.h"
#include "services/Storage.h"

namespace Quorvane {

QV_REGISTER_COMPONENT(DemoManager, QV_METHOD(DemoManager, StartGame));

using Engine::Log;

namespace {
void Show(const Engine::Ref<Engine::GameObject>& go, bool visible) {
    if (go) go->SetActive(visible);
}
// The key the record was asked for: what the hints name ("apple"), found in the data or not.
std::string KeyOf(const Fruit& f) { return f.Key().value_or(f.AskedKey()); }
}  // namespace

DemoManager::DemoManager() : i18n(I18n::Instance()) {}

void DemoManager::Serialize(Engine::Archive& a) {
    a.Field("Title", Title);
    a.Field("FirstAnimation", FirstAnimation);
    a.Field("SecondAnimation", SecondAnimation);
    a.Field("PlayButton", PlayButton);
}

void DemoManager::Start() {
    // Every reaction writes to the title, so a scene without one would teach nothing: say so once.
    if (!TitleText()) Log::Error("DemoManager: Title has no label; the tutorial's messages will not show");

    stage(Stage::SwipeToThrow);
    Sound::Get("soundloop").Play(1.f);

    Engine::GameObject* go = Engine::GameObject::Create("Thrower");
    Thrower* t = go->AddComponent<Thrower>();
    thrower = Engine::Ref<Thrower>(t);
    t->AllowCrazy(false);
    t->onThrowWithData().Subscribe([self = Engine::Ref<DemoManager>(this)](Engine::Vector3, float speed, bool isCrazy) {
        if (self) self->OnThrow(isCrazy, speed);
    });

    t->fruit(Fruit::Get("apple"));
    SetHint("touch and swipe up");

    // The tutorial hands out each fruit itself, after its reaction to the throw before.
    t->AutoRecharge(false);
    t->Recharge();
    ThrowManager::Init(ThrowManager::Mode::Swipe);
}

void DemoManager::Update() {
    if (!GameManager::BackPressed()) return;
    mLeft = true;
    GameManager::LeaveToIntro();
}

void DemoManager::stage(Stage value) {
    _stage = value;
    Show(FirstAnimation, value == Stage::SwipeToThrow);
    Show(SecondAnimation, value == Stage::TapForCrazyMode);
    Show(PlayButton, value == Stage::Complete);
    if (value == Stage::KikItDown) PlaceHolder();
}

Engine::GameObject* DemoManager::Animation() const {
    switch (_stage) {
        case Stage::SwipeToThrow:
            return FirstAnimation.get();
        case Stage::TapForCrazyMode:
            return SecondAnimation.get();
        default:
            return nullptr;
    }
}

Engine::TextGraphic* DemoManager::AnimationText() const {
    Engine::GameObject* hint = Animation();
    return hint ? hint->GetComponentInChildren<Engine::TextGraphic>(true) : nullptr;
}

Engine::TextGraphic* DemoManager::TitleText() const {
    return Title ? Title->GetComponent<Engine::TextGraphic>() : nullptr;
}

void DemoManager::OnThrow(bool isCrazy, float mSpeed) { StartCoroutine(OnThrowWithDelay(isCrazy, mSpeed)); }

void DemoManager::StartGame() { GameManager::StartGame(); }

Engine::Routine DemoManager::OnThrowWithDelay(bool isCrazy, float mSpeed) {
    co_await Engine::WaitForSeconds{kReactionDelay};

    switch (_stage) {
        case Stage::SwipeToThrow:
            if (mSpeed < kStrongEnough) {
                SetTitle(i18n.Tr("throw harder"));
            } else {
                stage(Stage::TapForCrazyMode);
                if (thrower) thrower->fruit(Fruit::Get("banana"));
                SetHint("touch and hold");
                SetTitle(i18n.Tr("try crazy fruits"));
                if (thrower) thrower->AllowCrazy(true);
            }
            break;
        case Stage::TapForCrazyMode:
            if (isCrazy) {
                SetTitle(i18n.Tr("explosive banana"));
                Show(SecondAnimation, false);
                // Time to watch the banana burst before the last lesson begins.
                co_await Engine::WaitForSeconds{kReactionDelay};
                stage(Stage::KikItDown);
                SetTitle(i18n.Tr("try to kik down"));
                if (thrower) thrower->fruit(Fruit::Get("orange"));
            } else {
                SetTitle(i18n.Tr("hold longer"));
            }
            break;
        case Stage::KikItDown:
        case Stage::Complete:
            break;
    }

    if (_stage == Stage::Complete) co_return;
    co_await Engine::WaitForSeconds{kRechargeDelay};
    // Not asked again: once the tutorial is over the thrower itself refuses to charge.
    if (thrower) thrower->Recharge();
}

void DemoManager::PlaceHolder() {
    if (!thrower || !thrower->fruit()) {
        Log::Error("DemoManager: no fruit to colour the holder with; no holder placed");
        return;
    }
    HolderManager* holder = HolderManager::Initialize(*thrower->fruit(), true, kHolderPosition);
    if (!holder) {
        Log::Error("DemoManager: the holder could not be placed; the last lesson cannot be finished");
        return;
    }
    holder->onDown = [self = Engine::Ref<DemoManager>(this)](const Target&) {
        if (self) self->OnTargetDown();
    };
}

void DemoManager::OnTargetDown() {
    if (mLeft) return;
    Sound::Get("yeah").Play(1.f);
    Sound::Get("soundloop").Stop();
    SetTitle(i18n.Tr("well done"));
    stage(Stage::Complete);
    if (thrower) thrower->Uncharge();
    Storage::Instance().SetTrainingShown(true);
}

void DemoManager::SetTitle(const std::string& text) {
    if (auto* label = TitleText()) label->text(text);
}

void DemoManager::SetHint(const std::string& key) {
    Engine::TextGraphic* label = AnimationText();
    if (!label || !thrower || !thrower->fruit()) return;
    label->text(i18n.Tr(key, {KeyOf(*thrower->fruit())}));
}

}  // namespace Quorvane
