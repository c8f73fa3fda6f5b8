// JSON text to a document, with a failure that says where in the file it went wrong. Only for
// the few files that already include nlohmann-json (the asset loader, materials, replays).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace hh::json_text {

// Follows the parse only to know the path of the value being read when it fails, such as
// "objects[2].components[0].count" for a number no double can hold.
class PathOfFailure final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::string path;     // where the parse stopped; empty at the top
  std::string token;    // the text it stopped at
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
  bool parse_error(std::size_t, const std::string& last, const nlohmann::detail::exception& e) override {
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

// The document, or a discarded value with why in error: "objects[0].components[1].count: the
// number 1e400 is too large" or "not valid JSON: ...".
template <class Json>
Json parse(const std::string& text, std::string& error) {
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    PathOfFailure where;
    nlohmann::json::sax_parse(text, &where);
    if (where.overflow)
      error = (where.path.empty() ? "" : where.path + ": ") + "the number " + where.token +
              " is too large";
    else
      error = std::string("not valid JSON: ") + e.what();
    return Json(Json::value_t::discarded);
  }
}

}  // namespace hh::json_text
