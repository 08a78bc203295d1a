#include "modelhost/json/json_document.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "modelhost/core/model_file.h"

namespace modelhost {

namespace {

using json = JsonDocument;

// The parsed document, built from the parser's events: the same tree the library's own parser
// builds, except that a member appearing twice in one object is refused (the library would keep
// the last one silently, losing what was written first).
class DocumentBuilder : public nlohmann::json_sax<json> {
 public:
  DocumentBuilder(const std::string& file, const LoadOptions& options) : m_file(file), m_options(options) {}

  json& Root() { return m_root; }

  bool null() override { return Put(json(nullptr)); }
  bool boolean(bool b) override { return Put(json(b)); }
  bool number_integer(number_integer_t i) override { return Put(json(i)); }
  bool number_unsigned(number_unsigned_t u) override { return Put(json(u)); }
  bool number_float(number_float_t f, const string_t&) override { return Put(json(f)); }
  bool string(string_t& s) override { return Put(json(std::move(s))); }
  bool binary(binary_t& b) override { return Put(json::binary(std::move(b))); }
  bool start_object(std::size_t) override {
    Put(json::object());
    m_frames.push_back({m_pLast, {}, {}});
    return true;
  }
  bool key(string_t& k) override {
    Frame& f = m_frames.back();
    const auto& members = *f.pValue->get_ptr<json::object_t*>();
    // Objects are small: a scan, until one is large enough for a set.
    constexpr std::size_t kScan = 32;
    bool bTwice = false;
    if (members.size() < kScan) {
      for (const auto& member : members) bTwice = bTwice || member.first == k;
    } else {
      if (f.keys.empty())
        for (const auto& member : members) f.keys.insert(member.first);
      bTwice = !f.keys.insert(k).second;
    }
    if (bTwice)
      throw ModelError(m_file + ": " + Path() + "/" + JsonPointerToken(k) +
                       ": the member appears twice in this object");
    f.key = std::move(k);
    return true;
  }
  bool end_object() override {
    m_frames.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    Put(json::array());
    m_frames.push_back({m_pLast, {}, {}});
    return true;
  }
  bool end_array() override {
    m_frames.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception& e) override {
    // "[json.exception.parse_error.101] parse error at line 3, column 7: ..." without the tag.
    std::string what = e.what();
    if (const auto end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
      what.erase(0, end + 2);
    throw ModelError(m_file + ": not a JSON document: " + what);
  }

 private:
  struct Frame {
    json* pValue;
    std::string key;                       // the member being read, for an object, until it is put
    std::unordered_set<std::string> keys;  // the members so far, for a large object
  };

  bool Put(json&& value) {
    // A large document takes a while: Ctrl-C is looked at every few thousand values.
    if (++m_nValues % 4096 == 0) CheckCancelled(m_options, m_file);
    if (m_frames.empty()) {
      m_root = std::move(value);
      m_pLast = &m_root;
      return true;
    }
    Frame& f = m_frames.back();
    if (f.pValue->is_array()) {
      auto& elements = *f.pValue->get_ptr<json::array_t*>();
      m_pLast = &elements.emplace_back(std::move(value));
    } else {
      // The member is new (key refused it otherwise): append it without searching again.
      auto& members = *f.pValue->get_ptr<json::object_t*>();
      m_pLast = &members.emplace_back(std::move(f.key), std::move(value)).second;
    }
    return true;
  }
  // The JSON pointer of the innermost open object or array: each enclosing one's open value is its
  // last element or member.
  std::string Path() const {
    std::string path;
    for (std::size_t i = 0; i + 1 < m_frames.size(); ++i) {
      const json& v = *m_frames[i].pValue;
      path += "/";
      path += v.is_array() ? std::to_string(v.size() - 1)
                           : JsonPointerToken(v.get_ptr<const json::object_t*>()->back().first);
    }
    return path;
  }

  const std::string& m_file;
  const LoadOptions& m_options;
  json m_root;
  json* m_pLast = nullptr;
  std::vector<Frame> m_frames;
  std::size_t m_nValues = 0;
};

}  // namespace

std::string JsonPointerToken(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

JsonDocument ParseJsonDocument(std::string_view text, const std::string& file, const LoadOptions& options) {
  DocumentBuilder builder(file, options);
  json::sax_parse(text, &builder);
  return std::move(builder.Root());
}

}  // namespace modelhost
