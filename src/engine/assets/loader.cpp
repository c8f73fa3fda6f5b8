// Reading scene and template files. In this file:
//   Template::Impl, Context    a parsed file and where a value came from (for error messages)
//   JsonReader                 one field's value, range-checked, for the registry's setters
//   Builder                    objects, transforms and components, then the links between them
//   buildAll                   a template's objects into a world, as one root or a whole scene
//   assets::                   the public calls: parse, load by resource path, instantiate,
//                              build a scene by name
#include "engine/assets/loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/assets/json_text.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/platform/app_identity.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"

#ifndef HANDHOLD_ASSET_DIR
// Fallback of last resort: rootDir() uses it only when no setting names a folder and no installed
// one is found. A relative value like this one resolves against the working directory.
#define HANDHOLD_ASSET_DIR "assets"
#endif

namespace hh {

using Json = nlohmann::ordered_json;  // fields apply in the order the file states them

// Defined here rather than in the header, so that files including the header never see the JSON
// type.
struct Template::Impl {
  std::string label;
  Json doc;
};

Template::Template(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Must stay in this file: destroying the unique_ptr needs the complete Impl.
Template::~Template() = default;
const std::string& Template::label() const {
  return impl_->label;
}

namespace {

// The root is depth 0 and the test is depth > 64, so 64 levels of children below a root pass and
// the 65th fails. This bounds the recursion of Builder::build.
constexpr int kMaxDepth = 64;
// Far past any real scene (a few hundred), and few enough that a file cannot claim more memory
// than a phone gives the game.
constexpr size_t kMaxParts = 100000;  // objects and components of one file together

// Holds the file name by reference, so the label passed in must outlive the Builder and its
// readers. Builder::build fills ids and JsonReader::object looks them up.
struct Context {
  const std::string& file;
  std::unordered_map<std::string, SceneObject*> ids;
};

[[noreturn]] void failAt(const Context& ctx, const std::string& where, const std::string& msg) {
  throw AssetError(ctx.file + ": " + where + ": " + msg);
}

// As a stream writes a double: six significant digits.
std::string numberText(double d) {
  char text[32];
  // The longest result, such as -1.79769e+308, is 13 characters, well inside the buffer.
  std::snprintf(text, sizeof text, "%g", d);
  return text;
}

// One value of a file; a field's range, when it has one, holds for every number inside it.
class JsonReader final : public FieldReader {
 public:
  // Keeps references to the value and the context and a bare pointer to the range, so a reader
  // must not outlive the document, the Builder or the registry entry. A null range means no limit.
  JsonReader(const Json& v, const Context& ctx, std::string where,
             const ComponentRegistry::Range* range = nullptr)
      : v_(v), ctx_(ctx), where_(std::move(where)), range_(range) {}

  bool isNull() const override { return v_.is_null(); }
  double number() const override {
    if (!v_.is_number()) fail("expected a number");
    double d = v_.get<double>();
    // Both ends are allowed: with a range of 0 to 3, 0 and 3 pass and 3.5 fails. Written as a
    // negated "inside" test so that a NaN, which compares false with everything, is refused as
    // well.
    if (range_ && !(d >= range_->lowest && d <= range_->highest))
      fail("expected a number from " + numberText(range_->lowest) + " to " +
           numberText(range_->highest) + ", got " + numberText(d));
    return d;
  }
  bool boolean() const override {
    if (!v_.is_boolean()) fail("expected true or false");
    return v_.get<bool>();
  }
  std::string string() const override {
    if (!v_.is_string()) fail("expected a text");
    return v_.get<std::string>();
  }
  size_t size() const override {
    if (!v_.is_array()) fail("expected an array");
    return v_.size();
  }
  // The element reader inherits the range, which is how a limit on a vector field reaches each
  // number in it. Its path grows by the index, so an error reads like "position[2]".
  std::unique_ptr<FieldReader> at(size_t i) const override {
    // Checked here because indexing a const JSON array past its end is undefined.
    if (!v_.is_array() || i >= v_.size()) fail("index " + std::to_string(i) + " out of range");
    return std::make_unique<JsonReader>(v_[i], ctx_, where_ + "[" + std::to_string(i) + "]",
                                        range_);
  }
  std::unique_ptr<FieldReader> member(const std::string& name) const override {
    if (!v_.is_object()) fail("expected an object");
    auto it = v_.find(name);
    // An absent member is an answer for the caller to handle, while a value that is not an object
    // fails above.
    if (it == v_.end()) return nullptr;
    return std::make_unique<JsonReader>(*it, ctx_, where_ + "." + name, range_);
  }
  // Finds only ids registered so far, so it must run from Builder::finish, once the whole tree is
  // built; earlier, a reference to an object further down the file would fail.
  SceneObject* object() const override {
    if (v_.is_null()) return nullptr;
    if (!v_.is_string()) fail("expected an object id");
    auto it = ctx_.ids.find(v_.get<std::string>());
    if (it == ctx_.ids.end()) fail("no object with id '" + v_.get<std::string>() + "'");
    return it->second;
  }
  [[noreturn]] void fail(const std::string& message) const override {
    failAt(ctx_, where_, message);
  }

 private:
  const Json& v_;
  const Context& ctx_;
  std::string where_;
  const ComponentRegistry::Range* range_;
};

// A component already attached but with its fields still unread. The json pointer leads into the
// template's document, which must stay alive and unchanged until finish() is done.
struct PendingComponent {
  Component* component;
  const ComponentRegistry::Entry* entry;
  const Json* json;
  std::string where;  // names the object too: "objects[0].components[1] (Grip on 'LeftHand')"
};

// Works in two passes: build() runs once per root and creates the tree, then finish() runs once
// and sets component fields, checks them and starts the components. After a failure in either,
// abandon() removes what was made.
class Builder {
 public:
  Builder(World& w, const std::string& file) : world_(w), ctx_{file, {}} {}

  SceneObject& build(const Json& j, Transform* parent, const std::string& where, int depth) {
    if (depth > kMaxDepth) failAt(ctx_, where, "objects nested too deeply");
    if (!j.is_object()) failAt(ctx_, where, "expected an object");
    static const char* known[] = {"id",       "name",     "tag",   "layer",      "active",
                                  "position", "rotation", "scale", "components", "children"};
    // Unknown keys are refused rather than skipped, so a misspelt "positon" is reported instead of
    // leaving the default in place.
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok) failAt(ctx_, where, "unknown key '" + it.key() + "'");
    }
    // The name is read and the part counted before createObject, so a bad name or a file over the
    // limit fails without adding this object to the world.
    std::string name = text(j, "name", where, "Object");
    countPart(where);
    SceneObject& o = world_.createObject(name);
    // Recorded straight after creation, since every step below can throw and abandon() knows only
    // the objects listed here.
    created_.push_back(&o);
    if (parent) o.transform().setParent(parent, false);
    if (j.contains("id")) {
      std::string id = text(j, "id", where, "");
      // emplace keeps the first owner of an id and reports false for a second one. Objects without
      // an "id" key are not entered, so any number of them may exist, but an explicit empty id
      // counts like any other.
      if (!ctx_.ids.emplace(id, &o).second)
        failAt(ctx_, where + ".id", "duplicate id '" + id + "'");
    }
    o.setTag(text(j, "tag", where, ""));
    if (auto it = j.find("layer"); it != j.end()) o.setLayer(layer(*it, where + ".layer"));
    if (auto it = j.find("active"); it != j.end()) {
      if (!it->is_boolean()) failAt(ctx_, where + ".active", "expected true or false");
      // Held back until finish(), so that the flag is applied after the object's components have
      // their fields.
      activeFlags_.emplace_back(&o, it->get<bool>());
    }
    Transform& t = o.transform();
    if (auto it = j.find("position"); it != j.end())
      t.setLocalPosition(read<Vec3>(*it, where + ".position"));
    if (auto it = j.find("rotation"); it != j.end())
      t.setLocalRotation(read<Quat>(*it, where + ".rotation"));
    if (auto it = j.find("scale"); it != j.end())
      t.setLocalScale(read<Vec3>(*it, where + ".scale"));
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) failAt(ctx_, where + ".components", "expected an array");
      for (size_t i = 0; i < it->size(); ++i)
        component(o, (*it)[i], where + ".components[" + std::to_string(i) + "]");
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) failAt(ctx_, where + ".children", "expected an array");
      for (size_t i = 0; i < it->size(); ++i)
        build((*it)[i], &t, where + ".children[" + std::to_string(i) + "]", depth + 1);
    }
    return o;
  }

  // Fields after every object exists (references may point forward), then activation, then
  // onCreate in file order.
  void finish() {
    // Each component goes through fields, required fields and companions before the next one
    // starts. By now all components of the file are attached, so a reference or a companion check
    // does not depend on their order in the file.
    for (auto& p : pending_) {
      for (auto it = p.json->begin(); it != p.json->end(); ++it) {
        // Already used by component() to choose the entry; without this skip it would be reported
        // as an unknown field.
        if (it.key() == "type") continue;
        const ComponentRegistry::Field* f = p.entry->field(it.key());
        std::string where = p.where + "." + it.key();
        if (!f) failAt(ctx_, where, "unknown field");
        f->set(*p.component, JsonReader(*it, ctx_, where, f->range ? &*f->range : nullptr));
      }
      // Checked after the fields are read, so that a wrong value reports what is wrong with it.
      for (const ComponentRegistry::Field& f : p.entry->fields) {
        if (!f.required) continue;
        auto it = p.json->find(f.name);
        if (it == p.json->end()) failAt(ctx_, p.where + "." + f.name, "required, and missing");
        if (it->is_null()) failAt(ctx_, p.where + "." + f.name, "required, and null");
      }
      for (const ComponentRegistry::Companion& c : p.entry->companions) {
        if (c.present(p.component->object())) continue;
        // A companion type may have no registered name, in which case the message falls back to
        // general words.
        const std::string* name = ComponentRegistry::instance().nameOf(c.type);
        failAt(ctx_, p.where,
               "needs the component " + (name ? *name : std::string("it uses")) + " on its object");
      }
    }
    for (auto& [o, on] : activeFlags_) o->setActive(on);
    // Runs only after every component has passed its checks, so an error in the last one means
    // that none has been started.
    for (auto& p : pending_) creator_(p.component);
  }

  // Destroys only the objects without a parent and relies on that to take their children along.
  void abandon() {
    for (SceneObject* o : created_)
      if (!o->transform().parent()) o->destroy();
  }

  // Must be set before finish() when the file has components: calling an empty std::function
  // throws.
  std::function<void(Component*)> creator_;

 private:
  // The default covers only an absent key; a null or a number under the key is an error.
  std::string text(const Json& j, const char* key, const std::string& where, const char* dflt) {
    auto it = j.find(key);
    if (it == j.end()) return dflt;
    if (!it->is_string()) failAt(ctx_, where + "." + key, "expected a text");
    return it->get<std::string>();
  }

  // Takes a layer's name or its index. An index has to be written as an integer: 3 is accepted,
  // 3.0 is parsed as a floating-point number and refused.
  int layer(const Json& v, const std::string& where) {
    if (v.is_string()) {
      int l = world_.layers().layerOf(v.get<std::string>());
      if (l < 0) failAt(ctx_, where, "unknown layer '" + v.get<std::string>() + "'");
      return l;
    }
    if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() < layers::kCount)
      return v.get<int>();
    failAt(ctx_, where, "expected a layer name or a number from 0 to 31");
  }

  // Reads a transform value through the same readField overloads as component fields, but with no
  // range.
  template <class T>
  T read(const Json& v, const std::string& where) {
    T out{};
    readField(JsonReader(v, ctx_, where), out);
    return out;
  }

  // Creates and attaches the component but leaves its fields for finish(), because they may refer
  // to objects not built yet.
  void component(SceneObject& o, const Json& j, const std::string& where) {
    if (!j.is_object()) failAt(ctx_, where, "expected an object");
    auto type = j.find("type");
    if (type == j.end() || !type->is_string())
      failAt(ctx_, where + ".type", "expected a type name");
    const ComponentRegistry::Entry* e =
        ComponentRegistry::instance().find(type->get<std::string>());
    if (!e)
      failAt(ctx_, where + ".type", "unknown component type '" + type->get<std::string>() + "'");
    countPart(where);
    Component& c = o.attach(e->make());
    pending_.push_back({&c, e, &j, where + " (" + e->name + " on '" + o.name() + "')"});
  }

  void countPart(const std::string& where) {
    // Counts before comparing, so exactly kMaxParts parts are accepted and the next one fails.
    if (++parts_ > kMaxParts)
      failAt(ctx_, where,
             "more than " + std::to_string(kMaxParts) + " objects and components in one file");
  }

  World& world_;
  Context ctx_;
  size_t parts_ = 0;
  std::vector<SceneObject*> created_;
  std::vector<PendingComponent> pending_;
  std::vector<std::pair<SceneObject*, bool>> activeFlags_;
};

// An installed program finds its assets where the install put them beside it
// (<prefix>/bin/<program> and <prefix>/share/<program>/assets); empty when there are none.
std::string installedAssets() {
#ifdef HANDHOLD_INSTALLED_ASSETS
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  std::string relative = HANDHOLD_INSTALLED_ASSETS;
  const std::string name = "<program>";
  // With a program at /usr/bin/game and a relative path of ../share/<program>/assets, this gives
  // /usr/bin/../share/game/assets, which is returned as /usr/share/game/assets.
  if (const size_t at = relative.find(name); at != std::string::npos)
    relative.replace(at, name.size(), program.filename().string());
  const std::filesystem::path dir = program.parent_path() / relative;
  // Passing ec makes a missing or unreadable folder count as "none" instead of throwing.
  if (std::filesystem::is_directory(dir, ec)) return dir.lexically_normal().string();
#endif
  return "";
}

// The folder is chosen once, on the first call: the setting first, then the installed folder, then
// the build default. The reference is writable, and setRoot() assigns through it.
std::string& rootDir() {
  static std::string dir = [] {
    if (const char* env = app::setting("ASSETS")) return std::string(env);
    const std::string installed = installedAssets();
    return installed.empty() ? std::string(HANDHOLD_ASSET_DIR) : installed;
  }();
  return dir;
}

// Indexing a const JSON object requires the key to exist; parseTemplate() refuses documents
// without an "objects" array.
const Json& objectsOf(const Template& t) {
  const Json& doc = t.impl().doc;
  return doc["objects"];
}

void buildAll(World& world, const Template& t, bool singleRoot, SceneObject** rootOut) {
  const Json& objects = objectsOf(t);
  // Tested before anything is built, so a file with zero or two roots leaves the world untouched.
  if (singleRoot && objects.size() != 1)
    throw AssetError(t.label() + ": objects: a template holds exactly one root object");
  Builder b(world, t.label());
  b.creator_ = [](Component* c) { c->object().createComponent(*c); };
  try {
    for (size_t i = 0; i < objects.size(); ++i) {
      SceneObject& o = b.build(objects[i], nullptr, "objects[" + std::to_string(i) + "]", 0);
      if (rootOut && i == 0) *rootOut = &o;
    }
    b.finish();
  } catch (...) {
    // Catches everything, so an exception thrown while a component is being created also clears
    // the copy; the same exception then goes on to the caller.
    b.abandon();
    throw;
  }
}

}  // namespace

namespace assets {

const std::string& root() {
  return rootDir();
}
// Affects later loads only; templates already parsed keep their contents and label.
void setRoot(const std::string& dir) {
  rootDir() = dir;
}
// Only joins text and does not look at the disk: under the root "assets", "scenes/Title" becomes
// "assets/scenes/Title.json".
std::string resourceFile(const std::string& resourcePath) {
  return root() + "/" + resourcePath + ".json";
}

std::shared_ptr<const Template> parseTemplate(const std::string& text, const std::string& label) {
  auto impl = std::make_unique<Template::Impl>();
  impl->label = label;
  std::string error;
  impl->doc = json_text::parse<Json>(text, error);
  // A syntax error arrives as a discarded value with its text in error, and becomes an AssetError
  // here.
  if (impl->doc.is_discarded()) throw AssetError(label + ": " + error);
  if (!impl->doc.is_object()) throw AssetError(label + ": expected an object at the top");
  auto it = impl->doc.find("objects");
  // Checks only that the array is there. Its entries are checked when built, and an empty array
  // parses: instantiateAll() then builds nothing, while instantiate() refuses it.
  if (it == impl->doc.end() || !it->is_array())
    throw AssetError(label + ": objects: expected an array of objects");
  return std::make_shared<const Template>(std::move(impl));
}

std::string readAssetText(const std::string& file) {
  try {
    return files::readText(file, kMaxAssetBytes);
  } catch (const files::FileError& e) {
    // Turned into an AssetError so that callers such as buildScene() have one type to catch for
    // both unreadable and malformed files.
    throw AssetError(e.what());
  }
}

void checkRoot() {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder is accepted. The access call only tells
  // "exists but is no directory" from "not there" for the message.
  if (::stat(root().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw AssetError("no asset folder at " + root() +
                     (::access(root().c_str(), F_OK) == 0 ? " (not a directory)" : ""));
}

// Reads and parses the file on each call; a caller that needs many copies should keep the returned
// template.
std::shared_ptr<const Template> loadTemplate(const std::string& resourcePath) {
  const std::string file = resourceFile(resourcePath);
  return parseTemplate(readAssetText(file), file);
}

SceneObject& instantiate(World& world, const Template& t) {
  SceneObject* root = nullptr;
  buildAll(world, t, true, &root);
  // Never null here: buildAll() either throws or has built the single root and stored it.
  return *root;
}

void instantiateAll(World& world, const Template& t) {
  buildAll(world, t, false, nullptr);
}

std::string buildScene(World& world, const std::string& sceneName) {
  try {
    // The temporary template lives until the end of this statement, which covers the whole build
    // with its pointers into the document.
    instantiateAll(world, *loadTemplate("scenes/" + sceneName));
    return "";
  } catch (const AssetError& e) {
    const std::string message =
        std::string("scene '") + sceneName + "' failed to load: " + e.what();
    log::error(message);
    return message;
  }
}

}  // namespace assets
}  // namespace hh
