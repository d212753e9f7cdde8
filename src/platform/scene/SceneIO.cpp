/*
 * Turns JSON into live game objects and live objects back into JSON. A scene or template goes
 * through SceneBuilder in two passes: Build creates objects and components, then Finish reads the
 * component fields, when objects that refer to each other all exist. The caller activates the new
 * objects after that. Reading and dumping both go through a component's Serialize, with
 * ReadArchive or WriteArchive deciding the direction. Pending fields are pointers into the JSON,
 * so that JSON must outlive Finish.
 */
#include "platform/scene/SceneIO.h"

#include <functional>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Resources.h"
#include "platform/scene/Archive.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Prefabs.h"

namespace Quorvane::Engine {
namespace {

using json = nlohmann::json;
using Resolver = std::function<GameObject*(const std::string&)>;

// Reads up to n numbers and ignores extra elements; fewer than minN is a failure. It writes as it
// goes, so a bad element can leave out half filled, which is why callers pass scratch storage.
// With n 3 and minN 2, [4, 5] succeeds and leaves out[2] as it was.
bool ReadFloats(const json& j, float* out, int n, int minN) {
    if (!j.is_array() || static_cast<int>(j.size()) < minN) return false;
    for (int i = 0; i < n && i < static_cast<int>(j.size()); ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) return false;
        out[i] = j[static_cast<size_t>(i)].get<float>();
    }
    return true;
}

// Takes #RRGGBB or #RRGGBBAA, with alpha 1 when it is left out: "#FF8000" gives 1, 128/255 (about
// 0.5), 0, 1. stoi throws when a pair does not start as a hex number, and c is assigned only after
// all pairs are read, so a failure leaves it unchanged.
bool ParseHexColor(const std::string& s, Vector4& c) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    auto hex = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
    try {
        c = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
    } catch (...) {
        return false;
    }
    return true;
}

// Hands a component its fields from one JSON object. A name that is absent leaves the variable
// alone, so the component's own default stands. It keeps references to the data and the resolver,
// so both must outlive the archive.
class ReadArchive : public Archive {
public:
    ReadArchive(const json& data, const Resolver& resolve, const std::string& where)
        : mData(data), mResolve(resolve), mWhere(where) {}
    bool IsReading() const override { return true; }
    bool Has(const char* name) const override { return mData.is_object() && mData.contains(name); }

    void Field(const char* name, bool& v) override {
        if (auto* j = Get(name)) {
            if (j->is_boolean())
                v = j->get<bool>();
            else if (j->is_number())
                v = j->get<double>() != 0;
            else
                Bad(name, "a boolean");
        }
    }
    void Field(const char* name, int& v) override {
        if (auto* j = Get(name)) {
            if (j->is_number())
                v = j->get<int>();
            else if (j->is_boolean())
                v = j->get<bool>() ? 1 : 0;
            else
                Bad(name, "a number");
        }
    }
    void Field(const char* name, float& v) override {
        if (auto* j = Get(name)) {
            if (j->is_number())
                v = j->get<float>();
            else
                Bad(name, "a number");
        }
    }
    // Numbers and booleans are accepted as their JSON text, so 5 becomes "5" and true becomes
    // "true".
    void Field(const char* name, std::string& v) override {
        if (auto* j = Get(name)) {
            if (j->is_string())
                v = j->get<std::string>();
            else if (j->is_number() || j->is_boolean())
                v = j->dump();
            else
                Bad(name, "a text");
        }
    }
    void Field(const char* name, Vector2& v) override { Floats(name, &v.x, 2, 2); }
    // Two numbers are enough: [1, 2] gives z = 0, not the default z, because Floats copies all
    // three from a zeroed buffer.
    void Field(const char* name, Vector3& v) override { Floats(name, &v.x, 3, 2); }
    void Field(const char* name, Vector4& v) override {
        auto* j = Get(name);
        if (!j) return;
        if (j->is_string()) {
            if (!ParseHexColor(j->get<std::string>(), v)) Bad(name, "a colour");
            return;
        }
        // Alpha starts at 1, so three numbers make an opaque colour. Reading into c first keeps v
        // whole if a later element is not a number.
        Vector4 c{0, 0, 0, 1};
        if (ReadFloats(*j, &c.x, 4, 3))
            v = c;
        else
            Bad(name, "a colour or vector");
    }
    void Field(const char* name, Quaternion& v) override {
        Vector3 e{0, 0, 0};
        auto* j = Get(name);
        if (!j) return;
        // Four numbers are a quaternion in x, y, z, w order, while the constructor takes w first.
        // It is normalised because hand-written values rarely have unit length. Three numbers are
        // Euler angles, the form WriteArchive produces.
        if (j->is_array() && j->size() == 4) {
            float q[4];
            if (ReadFloats(*j, q, 4, 4)) v = glm::normalize(Quaternion(q[3], q[0], q[1], q[2]));
            return;
        }
        if (ReadFloats(*j, &e.x, 3, 3))
            v = Euler(e);
        else
            Bad(name, "Euler angles");
    }
    void Field(const char* name, std::vector<float>& v) override {
        auto* j = Get(name);
        if (!j) return;
        if (!j->is_array()) return Bad(name, "an array of numbers");
        // The list replaces the default rather than adding to it. Elements of another type are
        // dropped, so [1, "a", 3] gives two values and later positions shift.
        v.clear();
        for (auto& e : *j)
            if (e.is_number()) v.push_back(e.get<float>());
    }
    void Field(const char* name, std::vector<std::string>& v) override {
        auto* j = Get(name);
        if (!j) return;
        if (!j->is_array()) return Bad(name, "an array of texts");
        v.clear();
        for (auto& e : *j)
            if (e.is_string()) v.push_back(e.get<std::string>());
    }
    void Field(const char* name, Ref<GameObject>& v) override {
        auto* j = Get(name);
        if (!j) return;
        v = Resolve(*j, name);
    }
    void Field(const char* name, std::vector<Ref<GameObject>>& v) override {
        auto* j = Get(name);
        if (!j) return;
        if (!j->is_array()) return Bad(name, "an array of object references");
        v.clear();
        // Unlike the plain lists above, each element keeps its place: one that is null or cannot
        // be resolved becomes an empty reference, so indices still match the data.
        for (auto& e : *j) v.push_back(Resolve(e, name));
    }
    void Field(const char* name, PrefabRef& v) override {
        auto* j = Get(name);
        if (!j) return;
        // Only the path is stored; the template is not loaded here. A JSON null clears a default
        // path, while leaving the field out keeps it.
        if (j->is_string())
            v.path = j->get<std::string>();
        else if (j->is_null())
            v.path.clear();
        else
            Bad(name, "a template path");
    }
    void Field(const char* name, MethodBinding& v) override {
        auto* j = Get(name);
        if (!j) return;
        v = Binding(*j, name);
    }
    void Field(const char* name, std::vector<MethodBinding>& v) override {
        auto* j = Get(name);
        if (!j) return;
        // A single binding may stand without the array around it and becomes a list of one.
        v.clear();
        if (j->is_array())
            for (auto& e : *j) v.push_back(Binding(e, name));
        else
            v.push_back(Binding(*j, name));
    }
    void Field(const char* name, json& v) override {
        if (auto* j = Get(name)) v = *j;
    }

private:
    // Returns a pointer into mData, or null when the name is absent. A field that is present with
    // the value null still returns a pointer, so each Field overload decides what null means.
    const json* Get(const char* name) const {
        if (!mData.is_object()) return nullptr;
        auto it = mData.find(name);
        return it == mData.end() ? nullptr : &*it;
    }
    void Bad(const char* name, const char* expected) {
        Log::Warning("Field \"" + std::string(name) + "\" of " + mWhere + " should be " + expected +
                     "; kept its default");
    }
    void Floats(const char* name, float* out, int n, int minN) {
        auto* j = Get(name);
        if (!j) return;
        // Four slots cover the largest vector, so n must not exceed 4. On success all n are
        // copied, zeros included for elements the data left out.
        float tmp[4] = {0, 0, 0, 0};
        if (ReadFloats(*j, tmp, n, minN))
            std::copy(tmp, tmp + n, out);
        else
            Bad(name, "an array of numbers");
    }
    // A null is a deliberate "no object" and passes without a warning. A text goes to the resolver
    // built in SceneBuilder::Finish; if nothing is found, the warning names the field and its
    // component, and the reference is empty.
    Ref<GameObject> Resolve(const json& j, const char* name) {
        if (j.is_null()) return {};
        if (!j.is_string()) {
            Bad(name, "an object reference");
            return {};
        }
        GameObject* go = mResolve(j.get<std::string>());
        if (!go)
            Log::Warning("Field \"" + std::string(name) + "\" of " + mWhere + " refers to \"" + j.get<std::string>() +
                         "\", which is not there");
        return Ref<GameObject>(go);
    }
    MethodBinding Binding(const json& j, const char* name) {
        MethodBinding b;
        if (!j.is_object()) {
            Bad(name, "a binding {\"target\", \"method\"}");
            return b;
        }
        // Either key may be missing and leaves its half of the binding empty. The method is kept
        // as a name and is not checked against the target's type here.
        if (j.contains("target")) b.target = Resolve(j["target"], name);
        if (j.contains("method") && j["method"].is_string()) b.method = j["method"].get<std::string>();
        return b;
    }
    const json& mData;
    const Resolver& mResolve;
    std::string mWhere;
};

// Collects a component's fields into one JSON object by running the same Serialize that reads
// them. Has answers true for any name, so a field that Serialize handles only when Has says so is
// written too.
class WriteArchive : public Archive {
public:
    json out = json::object();
    bool IsReading() const override { return false; }
    bool Has(const char*) const override { return true; }
    void Field(const char* name, bool& v) override { out[name] = v; }
    void Field(const char* name, int& v) override { out[name] = v; }
    void Field(const char* name, float& v) override { out[name] = v; }
    void Field(const char* name, std::string& v) override { out[name] = v; }
    void Field(const char* name, Vector2& v) override { out[name] = {v.x, v.y}; }
    void Field(const char* name, Vector3& v) override { out[name] = {v.x, v.y, v.z}; }
    void Field(const char* name, Vector4& v) override { out[name] = {v.x, v.y, v.z, v.w}; }
    void Field(const char* name, Quaternion& v) override {
        Vector3 e = EulerAngles(v);
        out[name] = {e.x, e.y, e.z};
    }
    void Field(const char* name, std::vector<float>& v) override { out[name] = v; }
    void Field(const char* name, std::vector<std::string>& v) override { out[name] = v; }
    // References are written as the object's bare name, or null when empty. Names need not be
    // unique, so the output does not tell two objects of the same name apart.
    void Field(const char* name, Ref<GameObject>& v) override { out[name] = v ? json(v->name()) : json(); }
    void Field(const char* name, std::vector<Ref<GameObject>>& v) override {
        json a = json::array();
        for (auto& r : v) a.push_back(r ? json(r->name()) : json());
        out[name] = a;
    }
    void Field(const char* name, PrefabRef& v) override { out[name] = v.path; }
    void Field(const char* name, MethodBinding& v) override { out[name] = Binding(v); }
    void Field(const char* name, std::vector<MethodBinding>& v) override {
        json a = json::array();
        for (auto& b : v) a.push_back(Binding(b));
        out[name] = a;
    }
    void Field(const char* name, json& v) override { out[name] = v; }

private:
    static json Binding(const MethodBinding& b) {
        return {{"target", b.target ? json(b.target->name()) : json()}, {"method", b.method}};
    }
};

// A component whose fields are still to be read. data points into the scene's or template's JSON
// and is not owned: the builder's mKeep holds templates, and the caller must hold the description
// it passed in.
struct Pending {
    Component* component;
    const json* data;
};

}  // namespace

// An exception thrown while reading is logged and stops only this component: fields already read
// keep their new values, the rest keep their defaults, and the caller goes on with the next
// component.
void SceneIO::ApplyFields(Component& c, const json& data, const Resolver& resolve) {
    ReadArchive a(data, resolve, Registry::NameOf(c) + " on \"" + c.gameObject().name() + "\"");
    try {
        c.Serialize(a);
    } catch (const std::exception& e) {
        Log::Error("Could not read the fields of " + Registry::NameOf(c) + " on \"" + c.gameObject().name() +
                   "\": " + e.what());
    }
}

// Builds one object description and its children; components are made but their fields are read
// only once the whole batch exists, so references between objects resolve.
class SceneBuilder {
public:
    SceneBuilder(EngineCore& e, Scene* scene, std::string source)
        : mEngine(e), mScene(scene), mSource(std::move(source)) {}

    // Creates the object, then its children depth first, so a parent comes before its children in
    // mCreated. Null means this description was skipped before any object was made for it; its
    // siblings are still built.
    GameObject* Build(const json& desc, Transform* parent, int depth = 0) {
        if (!desc.is_object()) {
            Log::Error("An object in " + mSource + " is not a JSON object; skipped");
            return nullptr;
        }
        // Depths 0 to 64 are built, so at most 65 levels. The limit also ends the recursion when a
        // template contains itself among its children.
        if (depth > 64) {
            Log::Error("Objects in " + mSource + " nest too deep; skipped");
            return nullptr;
        }
        const json* body = &desc;
        std::shared_ptr<const json> prefab;
        if (desc.contains("prefab") && desc["prefab"].is_string()) {
            prefab = Prefabs::Load(desc["prefab"].get<std::string>());
            if (!prefab) {
                Log::Error("Template \"" + desc["prefab"].get<std::string>() + "\" used in " + mSource + " is missing");
                return nullptr;
            }
            // mPending will hold pointers into this template's JSON. The cache may drop its own
            // copy when it is cleared or the resource folder changes, so the builder shares
            // ownership.
            mKeep.push_back(prefab);
            body = prefab.get();
        }
        std::string name = NameOf(desc, *body);
        GameObject* go = mEngine.CreateObject(name, mScene);
        mCreated.push_back(go);
        // Stays set until Finish has read the fields of the whole batch.
        go->mLoading = true;
        // The parent is set before position, rotation and scale are applied, because those are
        // local values, relative to it.
        if (parent) go->transform().SetParent(parent, false);
        // The template's settings go first and the placing description's go over them, key by key.
        // A template with scale 2 and position [0, 0, 0], placed with position [5, 0, 0], ends at
        // x = 5 and still has scale 2.
        ApplyObjectSettings(*go, *body);
        if (body != &desc) ApplyObjectSettings(*go, desc);
        // The placing description's id takes over an id already in use, while the template's own
        // id, added by emplace, claims only a free one. With a template placed twice, "#id" for
        // the template's id means the first copy.
        if (desc.contains("id") && desc["id"].is_string()) mIds[desc["id"].get<std::string>()] = go;
        if (body->contains("id") && (*body)["id"].is_string()) mIds.emplace((*body)["id"].get<std::string>(), go);
        AddComponents(*go, *body);
        if (body != &desc) AddComponents(*go, desc);  // a placed template may add components
        if (body->contains("children") && (*body)["children"].is_array())
            for (auto& c : (*body)["children"]) Build(c, &go->transform(), depth + 1);
        if (body != &desc && desc.contains("children") && desc["children"].is_array())
            for (auto& c : desc["children"]) Build(c, &go->transform(), depth + 1);
        return go;
    }

    void Finish() {
        // Looks inside this batch before anywhere else, so a template's references reach its own
        // new objects even when the scene already has others of the same name. "#door" is looked
        // up among the ids only and never falls back to names. Among equal names the object
        // created first wins.
        Resolver resolve = [this](const std::string& ref) -> GameObject* {
            if (!ref.empty() && ref[0] == '#') {
                auto it = mIds.find(ref.substr(1));
                return it != mIds.end() ? it->second : nullptr;
            }
            for (auto* go : mCreated)
                if (go->name() == ref) return go;
            // A path "Canvas/Panel/Title" from a root of this batch.
            if (auto slash = ref.find('/'); slash != std::string::npos)
                for (auto* go : mCreated)
                    if (!go->transform().parent() && go->name() == ref.substr(0, slash))
                        if (auto* t = go->transform().Find(ref.substr(slash + 1))) return &t->gameObject();
            return GameObject::Find(ref);
        };
        // Fields are read in the order the components were added. A Serialize that looks at
        // another component may find that one still with its defaults.
        for (auto& p : mPending) SceneIO::ApplyFields(*p.component, *p.data, resolve);
        for (auto* go : mCreated) go->mLoading = false;
    }

    const std::vector<GameObject*>& created() const { return mCreated; }

private:
    // The object's name as given (a placed template's own name first), else "GameObject".
    std::string NameOf(const json& desc, const json& body) const {
        // The first description with a "name" decides. One that is not a text ends the search, so
        // a placed template with a bad name does not fall back to the template's.
        for (const json* d : {&desc, &body}) {
            if (!d->contains("name")) continue;
            if ((*d)["name"].is_string()) return (*d)["name"].get<std::string>();
            Log::Error("An object in " + mSource + " has a name that is not a text (" + (*d)["name"].dump() +
                       "); it is called \"GameObject\"");
            return "GameObject";
        }
        return "GameObject";
    }
    void ApplyObjectSettings(GameObject& go, const json& d) {
        // Only whole numbers are taken as a layer; other values are ignored.
        if (d.contains("layer") && d["layer"].is_number_integer()) go.layer(d["layer"].get<int>());
        // The flag is written directly, since the object is still loading; callers pass it to
        // ActivateNew once the batch is finished.
        if (d.contains("active") && d["active"].is_boolean()) go.mActiveSelf = d["active"].get<bool>();
        float v[4];
        if (d.contains("position") && ReadFloats(d["position"], v, 3, 3))
            go.transform().localPosition({v[0], v[1], v[2]});
        if (d.contains("rotation") && ReadFloats(d["rotation"], v, 3, 3))
            go.transform().localRotation(Euler(v[0], v[1], v[2]));
        if (d.contains("scale")) {
            if (d["scale"].is_number()) {
                // A single number scales all three axes alike: 2 means {2, 2, 2}.
                float s = d["scale"].get<float>();
                go.transform().localScale({s, s, s});
            } else if (ReadFloats(d["scale"], v, 3, 3)) {
                go.transform().localScale({v[0], v[1], v[2]});
            }
        }
    }
    void AddComponents(GameObject& go, const json& d) {
        if (!d.contains("components")) return;
        if (!d["components"].is_array()) {
            Log::Error("\"components\" of \"" + go.name() + "\" in " + mSource + " is not an array");
            return;
        }
        for (auto& c : d["components"]) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                Log::Error("A component of \"" + go.name() + "\" in " + mSource + " has no type; skipped");
                continue;
            }
            // When no component comes back for the type name, nothing is queued and the loop goes
            // on. The queued pointer is to the element inside the JSON array, not to a copy.
            if (Component* comp = go.AddComponentByName(c["type"].get<std::string>())) mPending.push_back({comp, &c});
        }
    }

    EngineCore& mEngine;
    Scene* mScene;
    std::string mSource;
    std::vector<GameObject*> mCreated;
    std::vector<Pending> mPending;
    std::map<std::string, GameObject*> mIds;
    // Templates used by this batch, held so that the data pointers in mPending stay valid.
    std::vector<std::shared_ptr<const json>> mKeep;
};

// Scenes is searched before Scenes/Dev, so a scene there hides a Dev scene of the same name.
std::optional<std::filesystem::path> SceneIO::Find(const std::string& name) {
    if (auto f = Resources::Find("Scenes/" + name, {".json"})) return f;
    return Resources::Find("Scenes/Dev/" + name, {".json"});
}

namespace {
// A scene's file read: its data, or what is wrong with it.
struct SceneFile {
    std::optional<std::filesystem::path> path;
    json data;
    std::string problem;  // empty when the data can be built
};
// An unset path means no file was found; a set path with a problem means the file is there but
// unusable. Populate relies on that difference.
SceneFile ReadScene(const std::string& name) {
    SceneFile f;
    f.path = SceneIO::Find(name);
    if (!f.path) {
        f.problem = "there is no scene file \"Scenes/" + name + ".json\"";
        return f;
    }
    auto text = Resources::ReadFile(*f.path);
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing. An
    // unreadable file is parsed as empty text and is discarded too, so the test on text comes
    // first to report the real cause.
    f.data = json::parse(text.value_or(""), nullptr, false);
    if (!text)
        f.problem = "scene file " + f.path->string() + " cannot be read";
    else if (f.data.is_discarded() || !f.data.is_object())
        f.problem = "scene file " + f.path->string() + " is not a JSON object";
    else if (f.data.contains("objects") && !f.data["objects"].is_array())
        f.problem = "\"objects\" in scene file " + f.path->string() + " is not a list";
    return f;
}
}  // namespace

// Reads and checks the file without building anything; an empty result means it can be built.
std::string SceneIO::Problem(const std::string& name) { return ReadScene(name).problem; }

// False means only that there is no such file. A broken file is logged and still returns true,
// leaving the scene empty.
bool SceneIO::Populate(EngineCore& engine, Scene& scene, const std::string& name) {
    SceneFile file = ReadScene(name);
    if (!file.path) return false;
    if (!file.problem.empty()) {
        Log::Error("The " + file.problem + "; the scene starts empty");
        return true;
    }
    // A reference into file, which lives to the end of the function, so the builder's pointers
    // hold through Finish.
    const json& data = file.data;
    SceneBuilder b(engine, &scene, "scene \"" + name + "\" (" + file.path->string() + ")");
    if (data.contains("objects"))
        for (auto& o : data["objects"]) b.Build(o, nullptr);
    b.Finish();
    // Activation waits until all fields of all objects are read, so no object is activated beside
    // one that still has its defaults.
    for (auto* go : b.created()) engine.ActivateNew(*go);
    return true;
}

// Builds one template under a parent, in the parent's scene, or in the active scene when there is
// none. prefab must stay alive until this returns. Null means no object was created.
GameObject* SceneIO::Instantiate(EngineCore& engine, const json& prefab, const Vector3& position,
                                 const Quaternion& rotation, Transform* parent, const std::string& sourceName) {
    Scene* scene = parent ? parent->gameObject().scene() : engine.activeScene();
    SceneBuilder b(engine, scene, sourceName);
    GameObject* root = b.Build(prefab, parent);
    if (!root) return nullptr;
    // Set after Build, so they replace the position and rotation the template gives its root.
    // These are not the local setters used for the JSON values, so a parent's own placement does
    // not shift the result.
    root->transform().position(position);
    root->transform().rotation(rotation);
    b.Finish();
    for (auto* go : b.created()) engine.ActivateNew(*go);
    return root;
}

json SceneIO::Dump(const EngineCore& engine) {
    // Where each object in front of the main camera is on the screen, so a script can aim at it.
    const Camera* camera = Camera::main();
    const Vector2 screen = Camera::screenSize();
    // A std::function, because the lambda has to call itself for the children.
    std::function<json(GameObject&)> one = [&](GameObject& go) {
        json o;
        o["name"] = go.name();
        o["active"] = go.activeSelf();
        o["activeInHierarchy"] = go.activeInHierarchy();
        o["layer"] = go.layer();
        Vector3 p = go.transform().position();
        o["position"] = {p.x, p.y, p.z};
        const Vector3 r = EulerAngles(go.transform().rotation());
        o["rotation"] = {r.x, r.y, r.z};
        // An interface element shows where it is laid out; an object in the world, where the
        // camera sees its position.
        bool flat = false;
        std::optional<Vector2> onScreen;
        for (auto& c : go.components())
            if (c->IsAlive() && c->PlacesOnScreen()) {
                // One component that places itself on the screen is enough to rule out the
                // camera's view of the object, even if it has no point to give. The first point
                // found is used.
                flat = true;
                if (!onScreen) onScreen = c->ScreenPoint();
            }
        if (!flat && camera) {
            const Vector3 s = camera->WorldToScreenPoint(p);
            // s.z is the distance in front of the camera. Anything at or before the near plane
            // gets no "screen" entry, since a point behind the camera would still project to some
            // position.
            if (s.z > camera->nearClipPlane) onScreen = Vector2(s);
        }
        if (onScreen) o["screen"] = {onScreen->x, onScreen->y};
        json comps = json::array();
        for (auto& c : go.components()) {
            if (!c->IsAlive()) continue;
            WriteArchive w;
            c->Serialize(w);
            json cj = w.out;
            // Set after the fields are copied, so the registered name wins over a field that is
            // itself called "type".
            cj["type"] = Registry::NameOf(*c);
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) cj["enabled"] = b->enabled();
            comps.push_back(cj);
        }
        o["components"] = comps;
        json children = json::array();
        for (auto* t : go.transform().children()) children.push_back(one(t->gameObject()));
        // Left out for an object without children, while "components" is written even when empty.
        if (!children.empty()) o["children"] = children;
        return o;
    };
    json scenes = json::array();
    // The active scene comes first, then the persistent one; readers can tell them apart by
    // "activeScene" below.
    for (Scene* s : {engine.activeScene(), engine.persistentScene()}) {
        json sj;
        sj["name"] = s->name();
        json objs = json::array();
        for (auto* r : s->roots())
            if (r->IsAlive()) objs.push_back(one(*r));
        sj["objects"] = objs;
        scenes.push_back(sj);
    }
    return {{"activeScene", engine.activeScene()->name()},
            {"frame", engine.frameCount()},
            {"time", engine.time()},
            {"screenSize", {screen.x, screen.y}},
            {"scenes", scenes}};
}

}  // namespace Quorvane::Engine
