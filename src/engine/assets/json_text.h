// JSON text to a document, with a failure that says where in the file it went wrong. Only for
// the few files that already include nlohmann-json (the asset loader, materials, replays).
// The document is built as the text is read, within limits, so that a small hostile file (16 MiB
// of "[", a million tiny arrays) is refused before it costs more memory or time than a real one.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace hh::json_text {

// Follows the parse only to know the path of the value being read when it fails, such as
// "objects[2].components[0].count" for a number no double can hold.
class PathOfFailure final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::string path;       // where the parse stopped; empty at the top
  std::string token;      // the text it stopped at
  bool overflow = false;  // a number too large for a double

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    stack_.push_back({false, 0, {}});
    return true;
  }
  bool key(string_t& k) override {
    stack_.back().key = k;
    return true;
  }
  bool end_object() override { return end(); }
  bool start_array(std::size_t) override {
    stack_.push_back({true, 0, {}});
    return true;
  }
  bool end_array() override { return end(); }
  bool parse_error(std::size_t, const std::string& last,
                   const nlohmann::detail::exception& e) override {
    token = last;
    overflow = e.id == 406;
    for (const Level& l : stack_) {
      if (l.array)
        path += "[" + std::to_string(l.index) + "]";
      else if (!l.key.empty())
        path += (path.empty() ? "" : ".") + l.key;
    }
    return false;
  }

 private:
  struct Level {
    bool array;
    size_t index;
    std::string key;
  };
  bool value() {
    if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
    return true;
  }
  bool end() {
    stack_.pop_back();
    return value();
  }
  std::vector<Level> stack_;
};

inline constexpr int kMaxDepth = 512;
inline constexpr size_t kMaxValues = 500000;
// An object's members are kept in file order and each new key is looked up among them, so
// the count per object is what bounds the time.
inline constexpr size_t kMaxMembers = 1024;

// Builds the document value by value, stopping at the first limit passed.
template <class Json>
class BoundedDocument final : public nlohmann::json_sax<Json> {
  using Sax = nlohmann::json_sax<Json>;

 public:
  Json root;
  std::string limit;   // which limit stopped the parse; empty when none did
  std::string syntax;  // the parser's own message, for a text that is not JSON

  bool null() override { return place(Json(nullptr)) != nullptr; }
  bool boolean(bool v) override { return place(Json(v)) != nullptr; }
  bool number_integer(typename Sax::number_integer_t v) override {
    return place(Json(v)) != nullptr;
  }
  bool number_unsigned(typename Sax::number_unsigned_t v) override {
    return place(Json(v)) != nullptr;
  }
  bool number_float(typename Sax::number_float_t v, const typename Sax::string_t&) override {
    return place(Json(v)) != nullptr;
  }
  bool string(typename Sax::string_t& v) override { return place(Json(std::move(v))) != nullptr; }
  bool binary(typename Sax::binary_t& v) override {
    return place(Json::binary(std::move(v))) != nullptr;
  }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(typename Sax::string_t& k) override {
    if (open_.back()->size() >= kMaxMembers)
      return stop("an object of more than " + std::to_string(kMaxMembers) + " members");
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    syntax = e.what();
    return false;
  }

 private:
  bool stop(const std::string& why) {
    limit = why;
    return false;
  }
  Json* place(Json&& v) {
    if (++values_ > kMaxValues) {
      stop("more than " + std::to_string(kMaxValues) + " values");
      return nullptr;
    }
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    Json& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }
  // A container's place stays put while it is open: its parent grows only after it closes.
  bool open(Json&& container) {
    if (open_.size() >= static_cast<size_t>(kMaxDepth))
      return stop("nested more than " + std::to_string(kMaxDepth) + " deep");
    Json* j = place(std::move(container));
    if (!j) return false;
    open_.push_back(j);
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::vector<Json*> open_;
  typename Sax::string_t key_;
  size_t values_ = 0;
};

// The document, or a discarded value with why in error: "objects[0].components[1].count: the
// number 1e400 is too large", "not valid JSON: ..." or "not loaded: more than 500000 values".
template <class Json>
Json parse(const std::string& text, std::string& error) {
  BoundedDocument<Json> doc;
  if (Json::sax_parse(text, &doc)) return std::move(doc.root);
  if (!doc.limit.empty()) {
    error = "not loaded: " + doc.limit + " (the most a file may hold)";
    return Json(Json::value_t::discarded);
  }
  // The failed parse went no deeper than the limit, so following it again is cheap.
  PathOfFailure where;
  nlohmann::json::sax_parse(text, &where);
  if (where.overflow)
    error = (where.path.empty() ? "" : where.path + ": ") + "the number " + where.token +
            " is too large";
  else
    error = "not valid JSON: " + doc.syntax;
  return Json(Json::value_t::discarded);
}

}  // namespace hh::json_text
