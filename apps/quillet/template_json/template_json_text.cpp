// The text of the JSON form: reading it with a bound on its nesting, and the layout `dump`
// writes. Both walk without recursion.
#include <algorithm>
#include <string>
#include <vector>

#include "apps/quillet/template_json/template_json.h"

namespace template_json {

Json Parse(std::string_view text) {
  // The parser itself keeps its own stack on the heap; the bound keeps a hostile text (a
  // "comment" of a million nested lists) from costing more than a form can need.
  const Json::parser_callback_t refuseDeep = [](int nDepth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        nDepth >= kMaxJsonDepth)
      throw FormError("objects and lists nested more than " + std::to_string(kMaxJsonDepth) +
                      " levels deep (the most a template's JSON form may have)");
    return true;
  };
  return Json::parse(text.data(), text.data() + text.size(), refuseDeep);
}

namespace {

std::string Scalar(const Json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

bool IsFlat(const Json& j) {
  return std::none_of(j.begin(), j.end(), [](const Json& v) { return v.is_structured(); });
}

}  // namespace

std::string Print(const Json& json) {
  std::string out;
  // The objects and lists being written, innermost last.
  struct SFrame {
    const Json* pJson;
    Json::const_iterator it;
    bool bFlat;
    bool bFirst;
    std::size_t nIndent;
  };
  std::vector<SFrame> stack;
  // Writes a plain value or an empty one whole; opens anything else.
  auto begin = [&](const Json& j, std::size_t nIndent) {
    if (!j.is_structured()) {
      out += Scalar(j);
    } else if (j.empty()) {
      out += j.is_object() ? "{}" : "[]";
    } else {
      out += j.is_object() ? '{' : '[';
      stack.push_back({&j, j.begin(), IsFlat(j), true, nIndent});
    }
  };

  begin(json, 0);
  while (!stack.empty()) {
    SFrame& f = stack.back();
    if (f.it == f.pJson->end()) {
      if (!f.bFlat) {
        out += '\n';
        out.append(f.nIndent, ' ');
      }
      out += f.pJson->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (!f.bFirst) out += ',';
    if (f.bFlat) {
      if (!f.bFirst) out += ' ';
    } else {
      out += '\n';
      out.append(f.nIndent + 2, ' ');
    }
    if (f.pJson->is_object()) out += Scalar(Json(f.it.key())) + ": ";
    const Json& value = f.it.value();
    ++f.it;
    f.bFirst = false;
    begin(value, f.nIndent + 2);  // may add a frame: f is not used after this
  }
  return out + "\n";
}

}  // namespace template_json
