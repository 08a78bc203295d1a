/*
 * Implements the PDFlib-style calls on top of a display list. Each public method runs through
 * Impl::Call, which turns Failure, OptionListError, bad_alloc and runtime_error into
 * PDFlib::Exception naming the operation, and through Traced, which logs the call. A scope state
 * (object, document, page) decides which calls are allowed. Drawing calls append encoded ops to
 * the current Page; a page that stops being current is kept in memory within spillBudget or else
 * spilled to the PageStore. end_document replays all pages through Replay into the OutputFile
 * opened by begin_document and commits it. Some load and open failures return -1 and are recorded
 * for get_errmsg instead of throwing.
 */
#include "quillet/pdf/pdflib.h"

#include <glib.h>
#include <hb-ot.h>

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "quillet/pdf/display_list.h"
#include "quillet/pdf/document.h"
#include "quillet/pdf/fonts.h"
#include "quillet/pdf/images.h"
#include "quillet/pdf/option_list.h"
#include "quillet/pdf/output_file.h"
#include "quillet/pdf/replay.h"
#include "quillet/pdf/text_layout.h"
#include "quillet/pdf/trace.h"

using namespace pdfbinding;

namespace {

// A failure with its number; turned into PDFlib::Exception with the operation's name.
struct Failure {
  int number;
  std::string message;
};

// Every check in this file fails through here; Impl::Call adds the operation's name.
[[noreturn]] void Fail(int number, std::string message) { throw Failure{number, std::move(message)}; }

// Parses an option list and rejects keys that the operation does not know.
OptionList Options(std::string_view text, std::initializer_list<std::string_view> allowed) {
  // Any key not in allowed is rejected, so Options(text, {}) accepts only an option list that has
  // no options.
  OptionList list = OptionList::Parse(text);
  for (const Option& option : list.Options()) {
    bool known = false;
    for (std::string_view key : allowed) known = known || option.key == key;
    if (!known) throw OptionListError("unknown option '" + option.key + "'");
  }
  return list;
}

// Text as UTF-8 that pango and the PDF accept: bad bytes and NULs become U+FFFD.
std::string ValidUtf8(std::string_view text) {
  // Valid input is copied unchanged. Otherwise glib's repaired copy is taken up to its first NUL
  // and then freed.
  if (g_utf8_validate_len(text.data(), text.size(), nullptr)) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out;
  for (const char* p = valid; *p != '\0'; ++p) out += *p;
  g_free(valid);
  return out;
}

// The first word names the space and the rest are components from 0 to 1. Gray 0.5 gives (0.5,
// 0.5, 0.5); cmyk 0 1 1 0 gives r = (1-0)(1-0) = 1 and g = b = (1-1)(1-0) = 0, so red.
Rgb ParseColor(const Option& option) {
  std::vector<std::string> words = OptionList::AsWords(option);
  std::vector<double> c;
  for (std::size_t i = 1; i < words.size(); ++i) {
    double v = 0;
    if (!ParseNumber(words[i], v) || v < 0 || v > 1)
      throw OptionListError("option '" + option.key + "' needs colour components from 0 to 1");
    c.push_back(v);
  }
  std::string space = words.empty() ? "" : words[0];
  if (EqualsNoCase(space, "rgb") && c.size() == 3)
    return Rgb{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
  if (EqualsNoCase(space, "gray") && c.size() == 1) {
    auto g = static_cast<float>(c[0]);
    return Rgb{g, g, g};
  }
  if (EqualsNoCase(space, "cmyk") && c.size() == 4)
    return Rgb{static_cast<float>((1 - c[0]) * (1 - c[3])), static_cast<float>((1 - c[1]) * (1 - c[3])),
               static_cast<float>((1 - c[2]) * (1 - c[3]))};
  throw OptionListError("option '" + option.key + "' needs {rgb r g b}, {gray g} or {cmyk c m y k}");
}

// Uses the shortest round-trip form, so 20.5 prints as "20.5". If to_chars fails, the result is an
// empty string.
std::string FormatNumber(double v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

// Encodes one code point as 1 to 4 bytes; for example U+20AC becomes E2 82 AC. The caller swaps
// lone surrogates for U+FFFD first.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Cap on each style cache. Once it is reached, the cache is emptied rather than trimmed.
constexpr std::size_t kMaxStyles = 4096;
// add_nameddest refuses names that begin with this prefix.
constexpr const char* kReservedDestPrefix = "_page_";

}  // namespace

// ---- exception -------------------------------------------------------------------------------

PDFlib::Exception::Exception(const std::string& errmsg, int errnum, const std::string& apiname, void* opaque)
    : std::runtime_error(errmsg), m_errmsg(errmsg), m_errnum(errnum), m_apiname(apiname), m_opaque(opaque) {}

// ---- the object's state ----------------------------------------------------------------------

class PDFlib::Impl {
 public:
  // The order must match the names table in Need, which indexes it by the enum's value.
  enum class Scope { Object, Document, Page };

  struct Textflow {
    // UTF-8 text after ValidUtf8; offset is the byte position of the first character not yet
    // placed.
    std::string text;
    std::shared_ptr<const TextStyle> style;
    std::size_t offset = 0;
    // Results of the last fit, read back by info_textflow.
    int boxLines = 0;
    double textWidth = 0, textHeight = 0;
    // A long text keeps its lines once it is broken: the lines of text from keptFrom on in boxes
    // keptWidth wide, of which keptLine begins at offset. Fits into boxes of that width go on
    // from there, so a text of many boxes is broken once rather than once per box.
    std::optional<Layout> kept;
    std::size_t keptFrom = 0, keptLine = 0;
    double keptWidth = 0;
  };

  // Made by create_action and looked up by create_annotation; a handle is its index plus one.
  struct Action {
    int kind = 0;  // 0 named destination, 1 page, 2 URI
    std::string target;
    int page = 0;
  };

  // text is built from fonts, so fonts must stay declared before text for it to be built first.
  explicit Impl(PDFlib* owner) : self(owner), text(fonts) {}

  // Runs body as operation api: its failures become PDFlib::Exception naming api.
  template <class Body>
  auto Call(const char* api, Body&& body) -> decltype(body()) {
    // A PDFlib::Exception from a nested call passes through unchanged. Other kinds not listed here
    // are not caught. None of these paths set errnum or errmsg; only Failed does.
    try {
      return body();
    } catch (const PDFlib::Exception&) {
      throw;
    } catch (const Failure& failure) {
      throw PDFlib::Exception(failure.message, failure.number, api, self);
    } catch (const OptionListError& error) {
      throw PDFlib::Exception(error.what(), kErrOptionList, api, self);
    } catch (const std::bad_alloc&) {
      // bad_alloc is not a runtime_error, so it needs its own handler to become an exception.
      throw PDFlib::Exception("out of memory", kErrIO, api, self);
    } catch (const std::runtime_error& error) {
      throw PDFlib::Exception(error.what(), kErrIO, api, self);
    }
  }

  template <class... Args>
  void Traced(const char* api, const Args&... args) {
    // Strings are quoted and everything else is printed as a number: Traced("moveto", 10, 20.5)
    // writes moveto(10, 20.5).
    if (!trace.On()) return;
    std::string line = api;
    line += '(';
    bool first = true;
    auto add = [&](const auto& arg) {
      if (!first) line += ", ";
      first = false;
      using T = std::decay_t<decltype(arg)>;
      if constexpr (std::is_convertible_v<T, std::string_view>)
        line += Trace::Quote(arg);
      else
        line += FormatNumber(static_cast<double>(arg));
    };
    (add(args), ...);
    (void)add;
    line += ')';
    trace.Write(line);
  }

  void Need(Scope wanted) const {
    // The message names both scopes, for example "not allowed in object scope (needs page scope)".
    if (scope == wanted) return;
    static const char* names[] = {"object", "document", "page"};
    Fail(kErrScope, std::string("operation not allowed in ") + names[static_cast<int>(scope)] +
                        " scope (needs " + names[static_cast<int>(wanted)] + " scope)");
  }

  // Records a failure for get_errnum, get_errmsg and get_apiname without throwing; used where a
  // call returns -1 instead.
  void Failed(int number, const std::string& message, const char* api) {
    errnum = number;
    errmsg = message;
    errapi = api;
  }

  // The ops of the current page.
  std::string& Ops() { return current->ops; }

  // Keeps a page that stops being current in memory while the budget allows, else moves it out.
  void Park(Page& page) {
    // The page's earlier share is removed first, so a page parked again is not counted twice.
    inMemory -= page.counted;
    page.counted = 0;
    if (page.ops.empty()) return;
    // With the default 16 MiB budget, 10 MiB already held and a 7 MiB page, the sum is over
    // budget, so the page's ops go to the store and the result is appended to page.spilled.
    if (inMemory + page.ops.size() > spillBudget) {
      page.spilled.push_back(store->Spill(page.ops));
    } else {
      page.counted = page.ops.size();
      inMemory += page.counted;
    }
  }

  // suspend_page and resume_page use this pair, so the check against repeated colour and width ops
  // still matches the resumed page.
  void SaveState() {
    current->fill = fill;
    current->stroke = stroke;
    current->lineWidth = lineWidth;
  }

  void LoadState(const Page& page) {
    fill = page.fill;
    stroke = page.stroke;
    lineWidth = page.lineWidth;
  }

  Textflow& Flow(int handle) {
    // Handles are 1-based; a slot emptied by delete_textflow counts as not valid.
    if (handle < 1 || handle > static_cast<int>(flows.size()) || !flows[handle - 1])
      Fail(kErrHandle, "textflow handle " + std::to_string(handle) + " is not valid");
    return *flows[handle - 1];
  }

  // Returns the handle so that checks can be chained into assignments.
  int Font(int handle) const {
    if (!fonts.IsFont(handle)) Fail(kErrHandle, "font handle " + std::to_string(handle) + " is not valid");
    return handle;
  }

  int FontByName(const std::string& name) {
    std::string reason;
    int handle = fonts.Load(name, reason);
    if (handle < 0) Fail(kErrFont, reason);
    return handle;
  }

  // The text style of a textflow's or text line's option list, made once per list.
  std::shared_ptr<const TextStyle> Style(const std::string& optlist, bool textline) {
    // Cached by the exact option text. Text lines and textflows keep separate caches because they
    // accept different keys and text lines fall back to setfont.
    auto& cache = textline ? lineStyles : flowStyles;
    if (auto it = cache.find(optlist); it != cache.end()) return it->second;
    OptionList list =
        textline ? Options(optlist, {"font", "fontname", "encoding", "fontsize", "fillcolor", "underline",
                                     "strikeout", "textformat", "embedding"})
                 : Options(optlist, {"alignment", "font", "fontname", "encoding", "fontsize", "fillcolor",
                                     "underline", "strikeout", "textformat", "embedding", "begoptlistchar"});
    auto style = std::make_shared<TextStyle>();
    int face = 0;
    double size = 0;
    if (const Option* o = list.Find("font")) face = Font(OptionList::AsInt(*o));
    if (const Option* o = list.Find("encoding"))
      OptionList::AsKeyword(*o, {"auto", "host", "unicode", "winansi"});
    // fontname is read after font, so it wins when both are given.
    if (const Option* o = list.Find("fontname")) {
      if (list.Find("encoding") == nullptr)
        throw OptionListError("option 'fontname' needs option 'encoding'");
      face = FontByName(OptionList::AsString(*o));
    }
    if (const Option* o = list.Find("fontsize")) {
      size = OptionList::AsNumber(*o);
      if (size <= 0 || size > 10000)
        throw OptionListError("option 'fontsize' must be above 0 and at most 10000");
    }
    // A text line with no font takes setfont's font, and its size too unless fontsize was given.
    if (textline && face == 0) {
      face = currentFont;
      if (size == 0) size = currentFontSize;
    }
    // A textflow has no fallback, so it must name both the font and the size itself.
    if (face == 0) Fail(kErrFont, "no font given (options font or fontname)");
    if (size == 0) Fail(kErrFont, "no font size given (option fontsize)");
    style->face = face;
    style->size = size;
    style->font = fonts.Sized(face, size);
    if (const Option* o = list.Find("alignment"))
      style->align = static_cast<int>(OptionList::AsKeyword(*o, {"left", "right", "center"}));
    if (const Option* o = list.Find("underline")) style->underline = OptionList::AsBool(*o);
    if (const Option* o = list.Find("strikeout")) style->strikeout = OptionList::AsBool(*o);
    if (const Option* o = list.Find("fillcolor")) style->color = ParseColor(*o);
    if (const Option* o = list.Find("textformat")) OptionList::AsKeyword(*o, {"utf8", "auto", "bytes"});
    if (const Option* o = list.Find("embedding")) OptionList::AsBool(*o);
    if (const Option* o = list.Find("begoptlistchar")) {
      const std::string& value = OptionList::AsString(*o);
      if (!EqualsNoCase(value, "none") && value.size() != 1)
        throw OptionListError("option 'begoptlistchar' needs none or one character");
    }
    // Each newly made style gets a new, increasing id.
    style->id = ++styleCount;
    // Clearing drops only the cache's references; flows still hold their styles through
    // shared_ptr.
    if (cache.size() >= kMaxStyles) cache.clear();
    cache.emplace(optlist, style);
    return style;
  }

  // Where a destination option ({page=N type=...}) leads: a final page position.
  int DestinationPage(const Option& option) {
    // Only page is used from the destination; the other keys are just checked. Here only the lower
    // bound on the page is tested.
    OptionList destination = Options(OptionList::AsString(option), {"page", "type", "left", "top", "zoom"});
    const Option* page = destination.Find("page");
    if (page == nullptr) throw OptionListError("option 'destination' needs page=N");
    if (const Option* type = destination.Find("type"))
      OptionList::AsKeyword(*type, {"fixed", "fitwidth", "fitpage", "fitwindow", "fitheight"});
    int n = OptionList::AsInt(*page);
    if (n < 1) Fail(kErrArgument, "destination page " + std::to_string(n) + " does not exist");
    return n;
  }

  void CheckDestName(const std::string& name) const {
    if (name.empty()) Fail(kErrArgument, "empty destination name");
  }

  void Reset() {
    // Fonts, flows, style caches, parameters, trace and search path carry over to the next
    // document; pages, images and actions do not.
    document = Document{};
    store = std::make_unique<PageStore>();
    images.clear();
    imageOpen.clear();
    actions.clear();
    current = nullptr;
    inMemory = 0;
    scope = Scope::Object;
  }

  PDFlib* self;
  Scope scope = Scope::Object;
  std::string errmsg, errapi;
  int errnum = 0;
  std::map<std::string, std::string> parameters;
  std::vector<std::string> searchPath;
  Trace trace;
  FontStore fonts;
  TextEngine text;
  Document document;
  // Holds the ops of spilled pages; Reset replaces it with an empty store for each document.
  std::unique_ptr<PageStore> store = std::make_unique<PageStore>();
  OutputFile out;
  Page* current = nullptr;
  // 16 MiB of parked page ops may stay in memory; set_spill_budget changes this.
  std::size_t spillBudget = 16u << 20;
  // Bytes of parked pages counted against spillBudget; the current page is not counted until it is
  // parked.
  std::size_t inMemory = 0;
  std::vector<ImageInfo> images;
  // Runs alongside images: false once close_image is called. Handles are never reused.
  std::vector<bool> imageOpen;
  std::vector<std::optional<Textflow>> flows;
  // Handles of deleted flows; the last one freed is the first one handed out again.
  std::vector<int> freeFlows;
  std::vector<Action> actions;
  std::unordered_map<std::string, std::shared_ptr<const TextStyle>> flowStyles, lineStyles;
  std::uint32_t styleCount = 0;
  // Parsed blind flag per fit option text, at most 64 entries.
  std::unordered_map<std::string, bool> fitOptions;
  // The current page's colours and width, used to skip ops that would change nothing.
  Rgb fill, stroke;
  double lineWidth = 1;
  // 0 means setfont has not been called.
  int currentFont = 0;
  double currentFontSize = 0;
};

// ---- construction ----------------------------------------------------------------------------

PDFlib::PDFlib() : m_impl(std::make_unique<Impl>(this)) {
  // Goes through set_parameter, so get_parameter reports these two values from the start.
  m_impl->Call("pdflib", [&] {
    set_parameter("binding", "C++");
    set_parameter("objorient", "true");
  });
}

PDFlib::~PDFlib() = default;

// Affects pages parked from now on; pages already parked stay where they are.
void PDFlib::set_spill_budget(std::size_t bytes) { m_impl->spillBudget = bytes; }

std::string PDFlib::get_errmsg() const { return m_impl->errmsg; }
int PDFlib::get_errnum() const { return m_impl->errnum; }
std::string PDFlib::get_apiname() const { return m_impl->errapi; }

// ---- document --------------------------------------------------------------------------------

int PDFlib::begin_document(const std::string& filename, const std::string& optlist) {
  Impl& d = *m_impl;
  // An empty name or a file that cannot be created returns -1 with the reason recorded, and the
  // object stays in object scope.
  return d.Call("begin_document", [&] {
    d.Traced("begin_document", filename, optlist);
    d.Need(Impl::Scope::Object);
    Options(optlist, {});
    std::string reason;
    if (filename.empty()) {
      d.Failed(kErrIO, "empty file name", "begin_document");
      return -1;
    }
    // Open runs before Reset, so a failed open leaves nothing of the previous state changed except
    // the output file.
    if (!d.out.Open(filename, reason)) {
      d.Failed(kErrIO, reason, "begin_document");
      return -1;
    }
    d.Reset();
    d.scope = Impl::Scope::Document;
    d.fill = d.stroke = Rgb{};
    d.lineWidth = 1;
    return 1;
  });
}

void PDFlib::end_document(const std::string& optlist) {
  Impl& d = *m_impl;
  d.Call("end_document", [&] {
    d.Traced("end_document", optlist);
    d.Need(Impl::Scope::Document);
    Options(optlist, {});
    // Every page must have been ended, including suspended ones, before anything is written.
    for (std::size_t i = 0; i < d.document.pages.size(); ++i)
      if (!d.document.pages[i]->ended)
        Fail(kErrScope, "page " + std::to_string(i + 1) + " has not been ended");
    try {
      // Replay and Commit failures arrive as runtime_error; the temporary file is removed and the
      // object goes back to object scope before the failure is reported. Target() still names the
      // file after Abandon.
      Replay(d.document, *d.store, d.fonts, d.images, d.out);
      d.out.Commit();
    } catch (const std::runtime_error& error) {
      d.out.Abandon();
      d.Reset();
      Fail(kErrIO, "cannot write '" + d.out.Target() + "': " + error.what());
    }
    // A successful write also returns the object to object scope.
    d.Reset();
  });
}

void PDFlib::set_info(const std::string& key, const std::string& value) {
  Impl& d = *m_impl;
  d.Call("set_info", [&] {
    d.Traced("set_info", key, value);
    // The value must match kForm exactly: 20 characters, a digit at each 'd' and the same
    // character elsewhere.
    if (EqualsNoCase(key, "CreationDate")) {
      // cairo takes the date as ISO 8601; only the one form is accepted.
      static const char kForm[] = "dddd-dd-ddTdd:dd:ddZ";
      bool ok = value.size() == sizeof kForm - 1;
      for (std::size_t i = 0; ok && i < value.size(); ++i)
        ok = kForm[i] == 'd' ? value[i] >= '0' && value[i] <= '9' : value[i] == kForm[i];
      if (!ok) Fail(kErrArgument, "CreationDate '" + value + "' is not of the form YYYY-MM-DDThh:mm:ssZ");
      d.document.info["CreationDate"] = value;
      return;
    }
    // Keys match in any case and are stored under the spelling listed here, so "title" is stored
    // as "Title".
    static const char* keys[] = {"Title", "Author", "Subject", "Keywords", "Creator"};
    for (const char* known : keys)
      if (EqualsNoCase(key, known)) {
        d.document.info[known] = ValidUtf8(value);
        return;
      }
    Fail(kErrArgument, "unknown document information key '" + key + "'");
  });
}

// ---- pages -----------------------------------------------------------------------------------

void PDFlib::begin_page_ext(double width, double height, const std::string& optlist) {
  Impl& d = *m_impl;
  d.Call("begin_page_ext", [&] {
    d.Traced("begin_page_ext", width, height, optlist);
    d.Need(Impl::Scope::Document);
    OptionList list = Options(optlist, {"pagenumber"});
    // NaN fails here too, because every comparison with it is false.
    if (!(width >= 1 && width <= 14400 && height >= 1 && height <= 14400))
      Fail(kErrArgument, "page size " + FormatNumber(width) + " x " + FormatNumber(height) +
                             " is outside 1 to 14400 points");
    std::size_t count = d.document.pages.size();
    std::size_t at = count;
    // With 3 pages, pagenumber=2 gives at = 1: the new page becomes page 2 and the old page 2
    // becomes page 3. pagenumber=4 is the same as appending.
    if (const Option* o = list.Find("pagenumber")) {
      int n = OptionList::AsInt(*o);
      if (n < 1 || static_cast<std::size_t>(n) > count + 1)
        Fail(kErrArgument,
             "page number " + std::to_string(n) + " is outside 1 to " + std::to_string(count + 1));
      at = static_cast<std::size_t>(n - 1);
    }
    auto page = std::make_unique<Page>();
    page->width = width;
    page->height = height;
    // Pages are held by unique_ptr, so this pointer stays valid while the vector grows or shifts.
    d.current = page.get();
    d.document.pages.insert(d.document.pages.begin() + static_cast<std::ptrdiff_t>(at), std::move(page));
    // Each new page starts from the default colours and a width of 1.
    d.fill = d.stroke = Rgb{};
    d.lineWidth = 1;
    d.scope = Impl::Scope::Page;
  });
}

void PDFlib::suspend_page(const std::string& optlist) {
  Impl& d = *m_impl;
  d.Call("suspend_page", [&] {
    d.Traced("suspend_page", optlist);
    d.Need(Impl::Scope::Page);
    Options(optlist, {});
    // The state is saved before parking so that resume_page can restore it.
    d.SaveState();
    d.Park(*d.current);
    d.current = nullptr;
    d.scope = Impl::Scope::Document;
  });
}

void PDFlib::resume_page(const std::string& optlist) {
  Impl& d = *m_impl;
  d.Call("resume_page", [&] {
    d.Traced("resume_page", optlist);
    d.Need(Impl::Scope::Document);
    OptionList list = Options(optlist, {"pagenumber"});
    const Option* o = list.Find("pagenumber");
    if (o == nullptr) throw OptionListError("option 'pagenumber' is required");
    int n = OptionList::AsInt(*o);
    if (n < 1 || static_cast<std::size_t>(n) > d.document.pages.size())
      Fail(kErrArgument, "page number " + std::to_string(n) + " is outside 1 to " +
                             std::to_string(d.document.pages.size()));
    Page& page = *d.document.pages[static_cast<std::size_t>(n - 1)];
    // Only suspended pages can be resumed; an ended page is final.
    if (page.ended) Fail(kErrScope, "page " + std::to_string(n) + " has been ended");
    d.current = &page;
    d.LoadState(page);
    d.scope = Impl::Scope::Page;
  });
}

void PDFlib::end_page_ext(const std::string& optlist) {
  Impl& d = *m_impl;
  d.Call("end_page_ext", [&] {
    d.Traced("end_page_ext", optlist);
    d.Need(Impl::Scope::Page);
    Options(optlist, {});
    // Marked ended before parking, so end_document accepts it and resume_page refuses it.
    d.current->ended = true;
    d.Park(*d.current);
    d.current = nullptr;
    d.scope = Impl::Scope::Document;
  });
}

// ---- graphics --------------------------------------------------------------------------------

void PDFlib::setcolor(const std::string& fstype, const std::string& colorspace, double c1, double c2,
                      double c3, double c4) {
  Impl& d = *m_impl;
  d.Call("setcolor", [&] {
    d.Traced("setcolor", fstype, colorspace, c1, c2, c3, c4);
    d.Need(Impl::Scope::Page);
    Rgb color;
    // NaN also fails this range test.
    auto in = [](double v) { return v >= 0 && v <= 1; };
    if (EqualsNoCase(colorspace, "rgb")) {
      if (!in(c1) || !in(c2) || !in(c3)) Fail(kErrArgument, "colour components must be from 0 to 1");
      color = Rgb{static_cast<float>(c1), static_cast<float>(c2), static_cast<float>(c3)};
    } else if (EqualsNoCase(colorspace, "gray")) {
      if (!in(c1)) Fail(kErrArgument, "colour components must be from 0 to 1");
      color = Rgb{static_cast<float>(c1), static_cast<float>(c1), static_cast<float>(c1)};
    } else if (EqualsNoCase(colorspace, "cmyk")) {
      if (!in(c1) || !in(c2) || !in(c3) || !in(c4))
        Fail(kErrArgument, "colour components must be from 0 to 1");
      // The same CMYK-to-RGB rule as ParseColor.
      color = Rgb{static_cast<float>((1 - c1) * (1 - c4)), static_cast<float>((1 - c2) * (1 - c4)),
                  static_cast<float>((1 - c3) * (1 - c4))};
    } else {
      Fail(kErrArgument, "unknown colour space '" + colorspace + "' (rgb, gray or cmyk)");
    }
    // "both" behaves like "fillstroke".
    bool fill =
        EqualsNoCase(fstype, "fill") || EqualsNoCase(fstype, "fillstroke") || EqualsNoCase(fstype, "both");
    bool stroke =
        EqualsNoCase(fstype, "stroke") || EqualsNoCase(fstype, "fillstroke") || EqualsNoCase(fstype, "both");
    if (!fill && !stroke)
      Fail(kErrArgument, "unknown colour type '" + fstype + "' (fill, stroke, fillstroke or both)");
    DisplayWriter out(d.Ops());
    // An op is written only when the colour really changes; the state is updated in step with it.
    if (fill && !(color == d.fill)) {
      d.fill = color;
      out.op(Op::FillColor).rgb(color);
    }
    if (stroke && !(color == d.stroke)) {
      d.stroke = color;
      out.op(Op::StrokeColor).rgb(color);
    }
  });
}

void PDFlib::setlinewidth(double width) {
  Impl& d = *m_impl;
  d.Call("setlinewidth", [&] {
    d.Traced("setlinewidth", width);
    d.Need(Impl::Scope::Page);
    if (!(width >= 0 && width <= 1000))
      Fail(kErrArgument, "line width " + FormatNumber(width) + " out of range");
    // Unchanged widths write no op.
    if (width != d.lineWidth) {
      d.lineWidth = width;
      DisplayWriter(d.Ops()).op(Op::LineWidth).f32(width);
    }
  });
}

void PDFlib::moveto(double x, double y) {
  Impl& d = *m_impl;
  d.Call("moveto", [&] {
    d.Traced("moveto", x, y);
    d.Need(Impl::Scope::Page);
    DisplayWriter(d.Ops()).op(Op::MoveTo).f32(x).f32(y);
    // lineto, closepath and the paint calls need this flag; painting clears it.
    d.current->pathOpen = true;
  });
}

void PDFlib::lineto(double x, double y) {
  Impl& d = *m_impl;
  d.Call("lineto", [&] {
    d.Traced("lineto", x, y);
    d.Need(Impl::Scope::Page);
    if (!d.current->pathOpen) Fail(kErrScope, "lineto needs a current point (moveto first)");
    DisplayWriter(d.Ops()).op(Op::LineTo).f32(x).f32(y);
  });
}

void PDFlib::closepath() {
  Impl& d = *m_impl;
  d.Call("closepath", [&] {
    d.Traced("closepath");
    d.Need(Impl::Scope::Page);
    if (!d.current->pathOpen) Fail(kErrScope, "closepath needs a path");
    DisplayWriter(d.Ops()).op(Op::ClosePath);
  });
}

void PDFlib::rect(double x, double y, double width, double height) {
  Impl& d = *m_impl;
  d.Call("rect", [&] {
    d.Traced("rect", x, y, width, height);
    d.Need(Impl::Scope::Page);
    DisplayWriter(d.Ops()).op(Op::Rect).f32(x).f32(y).f32(width).f32(height);
    d.current->pathOpen = true;
  });
}

namespace {
void PaintPath(PDFlib::Impl& d, const char* api, Op op);
}

void PDFlib::fill() { PaintPath(*m_impl, "fill", Op::Fill); }
void PDFlib::stroke() { PaintPath(*m_impl, "stroke", Op::Stroke); }
void PDFlib::fill_stroke() { PaintPath(*m_impl, "fill_stroke", Op::FillStroke); }

namespace {
// Each paint uses up the path, so a second fill needs a new moveto or rect.
void PaintPath(PDFlib::Impl& d, const char* api, Op op) {
  d.Call(api, [&] {
    d.Traced(api);
    d.Need(PDFlib::Impl::Scope::Page);
    if (!d.current->pathOpen) Fail(PDFlib::kErrScope, std::string(api) + " needs a path");
    DisplayWriter(d.Ops()).op(op);
    d.current->pathOpen = false;
  });
}
}  // namespace

// ---- fonts -----------------------------------------------------------------------------------

int PDFlib::load_font(const std::string& fontname, const std::string& encoding, const std::string& optlist) {
  Impl& d = *m_impl;
  // The encoding is checked but does not affect loading.
  return d.Call("load_font", [&] {
    d.Traced("load_font", fontname, encoding, optlist);
    OptionList list = Options(optlist, {"fontwarning", "embedding"});
    bool warning = false;
    if (const Option* o = list.Find("fontwarning")) warning = OptionList::AsBool(*o);
    if (const Option* o = list.Find("embedding")) OptionList::AsBool(*o);
    if (!EqualsNoCase(encoding, "auto") && !EqualsNoCase(encoding, "host") &&
        !EqualsNoCase(encoding, "unicode") && !EqualsNoCase(encoding, "winansi"))
      Fail(kErrArgument, "unknown encoding '" + encoding + "' (auto, host, unicode or winansi)");
    std::string reason;
    int handle = d.fonts.Load(fontname, reason);
    // With fontwarning the failure throws; otherwise the negative handle is returned and the
    // reason recorded.
    if (handle < 0) {
      if (warning) Fail(kErrFont, reason);
      d.Failed(kErrFont, reason, "load_font");
    }
    return handle;
  });
}

// No scope check: this only sets the fallback for fit_textline and the values given by get_value.
void PDFlib::setfont(int font, double fontsize) {
  Impl& d = *m_impl;
  d.Call("setfont", [&] {
    d.Traced("setfont", font, fontsize);
    d.Font(font);
    if (!(fontsize > 0 && fontsize <= 10000))
      Fail(kErrArgument, "font size " + FormatNumber(fontsize) + " out of range");
    d.currentFont = font;
    d.currentFontSize = fontsize;
  });
}

double PDFlib::stringwidth(const std::string& text, int font, double fontsize) {
  Impl& d = *m_impl;
  return d.Call("stringwidth", [&] {
    d.Traced("stringwidth", text, font, fontsize);
    d.Font(font);
    if (!(fontsize > 0 && fontsize <= 10000))
      Fail(kErrArgument, "font size " + FormatNumber(fontsize) + " out of range");
    TextStyle style;
    style.face = font;
    style.size = fontsize;
    style.font = d.fonts.Sized(font, fontsize);
    // The width comes from the text engine for the repaired UTF-8 text at this size.
    return d.text.Measure(ValidUtf8(text), style);
  });
}

double PDFlib::info_font(int font, const std::string& keyword, const std::string& optlist) {
  Impl& d = *m_impl;
  return d.Call("info_font", [&] {
    d.Traced("info_font", font, keyword, optlist);
    Options(optlist, {});
    d.Font(font);
    // Metrics per unit of font size, read at a large size so that rounding does not show.
    SizedFont& sized = d.fonts.Get(d.fonts.Sized(font, 1000));
    if (EqualsNoCase(keyword, "ascender")) return sized.ascent / 1000;
    // The descent is negated.
    if (EqualsNoCase(keyword, "descender")) return -sized.descent / 1000;
    hb_ot_metrics_tag_t tag;
    if (EqualsNoCase(keyword, "capheight"))
      tag = HB_OT_METRICS_TAG_CAP_HEIGHT;
    else if (EqualsNoCase(keyword, "xheight"))
      tag = HB_OT_METRICS_TAG_X_HEIGHT;
    else
      Fail(kErrArgument, "unknown font information '" + keyword + "'");
    hb_position_t position = 0;
    // The harfbuzz position is treated as pango units, so it is divided by PANGO_SCALE and then by
    // the size of 1000.
    hb_ot_metrics_get_position_with_fallback(sized.hb, tag, &position);
    return static_cast<double>(position) / PANGO_SCALE / 1000;
  });
}

// ---- text ------------------------------------------------------------------------------------

int PDFlib::create_textflow(const std::string& text, const std::string& optlist) {
  Impl& d = *m_impl;
  return d.Call("create_textflow", [&] {
    d.Traced("create_textflow", text, optlist);
    Impl::Textflow flow;
    // The style is made first, so a bad option list throws before any handle is taken.
    flow.style = d.Style(optlist, false);
    flow.text = ValidUtf8(text);
    int handle;
    if (!d.freeFlows.empty()) {
      handle = d.freeFlows.back();
      d.freeFlows.pop_back();
      d.flows[handle - 1] = std::move(flow);
    } else {
      d.flows.emplace_back(std::move(flow));
      handle = static_cast<int>(d.flows.size());
    }
    return handle;
  });
}

std::string PDFlib::fit_textflow(int textflow, double llx, double lly, double urx, double ury,
                                 const std::string& optlist) {
  Impl& d = *m_impl;
  return d.Call("fit_textflow", [&] {
    d.Traced("fit_textflow", textflow, llx, lly, urx, ury, optlist);
    Impl::Textflow& flow = d.Flow(textflow);
    bool blind = false;
    // Options beyond the 64 cached ones are parsed again on every call.
    if (auto it = d.fitOptions.find(optlist); it != d.fitOptions.end()) {
      blind = it->second;
    } else {
      OptionList list = Options(optlist, {"blind"});
      if (const Option* o = list.Find("blind")) blind = OptionList::AsBool(*o);
      if (d.fitOptions.size() < 64) d.fitOptions.emplace(optlist, blind);
    }
    // A blind fit measures without a page and without moving the flow on.
    if (!blind) d.Need(Impl::Scope::Page);
    // The corners may be given in either order.
    if (llx > urx) std::swap(llx, urx);
    if (lly > ury) std::swap(lly, ury);
    const TextStyle& style = *flow.style;
    const double width = urx - llx;
    // Kept lines hold only for the width they were broken at; another width lays the text out
    // again from offset.
    if (flow.kept && flow.keptWidth != width) flow.kept.reset();
    if (!flow.kept) {
      flow.keptFrom = flow.offset;
      flow.keptLine = 0;
    }
    // The text the lines count from, and the first line of this box.
    const std::string_view from = std::string_view(flow.text).substr(flow.keptFrom);
    // Line starts are relative to from, that is, to text from keptFrom on.
    const Layout& layout = flow.kept ? *flow.kept : d.text.Lay(from, style, width);
    const std::size_t firstLine = flow.keptLine;
    const SizedFont& font = d.fonts.Get(style.font);
    double leading = style.size;
    // The first baseline is one ascent below the top edge, and each further line is one font size
    // lower.
    double first = ury - font.ascent;
    std::size_t count = 0;
    int widest = 0;
    // A small tolerance so that a line whose baseline falls exactly on the bottom edge fits.
    while (firstLine + count < layout.lines.size() &&
           first - static_cast<double>(count) * leading >= lly - 1e-6) {
      widest = std::max(widest, layout.lines[firstLine + count].width);
      ++count;
    }
    flow.boxLines = static_cast<int>(count);
    flow.textWidth = static_cast<double>(widest) / PANGO_SCALE;
    // From the top edge to the last baseline: 100 - 72 = 28 in that example.
    flow.textHeight = count == 0 ? 0 : ury - (first - static_cast<double>(count - 1) * leading);
    const std::size_t nextLine = firstLine + count;
    const bool done = nextLine == layout.lines.size();
    // Short texts are laid out again when they go on (that is cached and cheap); longer ones keep
    // their lines.
    constexpr std::size_t kKeepFrom = 16;
    // Lines are kept only for a text of more than 16 lines that does not end in this box.
    if (!done && !flow.kept && layout.lines.size() > kKeepFrom) {
      flow.kept = layout;
      flow.keptWidth = width;
    }
    // Only a real fit draws and moves offset; a blind fit leaves the flow where it was.
    if (!blind) {
      d.text.Draw(layout, from, style, firstLine, nextLine, llx, first, leading, d.Ops());
      if (done) {
        flow.offset = flow.text.size();
        flow.kept.reset();
      } else {
        // The next box starts at the next line's first byte. With kept lines only keptLine
        // advances; otherwise the next layout starts at the new offset.
        flow.offset = flow.keptFrom + layout.lines[nextLine].start;
        if (flow.kept)
          flow.keptLine = nextLine;
        else
          flow.keptFrom = flow.offset;
      }
    }
    // "_stop" when every line has been placed, "_boxfull" when lines remain.
    return std::string(done ? "_stop" : "_boxfull");
  });
}

double PDFlib::info_textflow(int textflow, const std::string& keyword) {
  Impl& d = *m_impl;
  return d.Call("info_textflow", [&] {
    d.Traced("info_textflow", textflow, keyword);
    Impl::Textflow& flow = d.Flow(textflow);
    if (EqualsNoCase(keyword, "boxlinecount")) return static_cast<double>(flow.boxLines);
    if (EqualsNoCase(keyword, "textwidth")) return flow.textWidth;
    if (EqualsNoCase(keyword, "textheight")) return flow.textHeight;
    // Counted in bytes of the UTF-8 text.
    if (EqualsNoCase(keyword, "remainingchars")) return static_cast<double>(flow.text.size() - flow.offset);
    Fail(kErrArgument, "unknown textflow information '" + keyword + "'");
  });
}

void PDFlib::delete_textflow(int textflow) {
  Impl& d = *m_impl;
  d.Call("delete_textflow", [&] {
    d.Traced("delete_textflow", textflow);
    // Checks the handle first; the freed handle goes back for reuse.
    d.Flow(textflow);
    d.flows[textflow - 1].reset();
    d.freeFlows.push_back(textflow);
  });
}

void PDFlib::fit_textline(const std::string& text, double x, double y, const std::string& optlist) {
  Impl& d = *m_impl;
  d.Call("fit_textline", [&] {
    d.Traced("fit_textline", text, x, y, optlist);
    d.Need(Impl::Scope::Page);
    std::shared_ptr<const TextStyle> style = d.Style(optlist, true);
    std::string valid = ValidUtf8(text);
    // Wide enough that nothing wraps: a text line is never broken.
    const Layout& layout = d.text.Lay(valid, *style, 1.0e6);
    // The first baseline is at y; any further lines are one font size apart.
    d.text.Draw(layout, valid, *style, 0, layout.lines.size(), x, y, style->size, d.Ops());
  });
}

// ---- images ----------------------------------------------------------------------------------

int PDFlib::load_image(const std::string& imagetype, const std::string& filename,
                       const std::string& optlist) {
  Impl& d = *m_impl;
  return d.Call("load_image", [&] {
    d.Traced("load_image", imagetype, filename, optlist);
    OptionList list = Options(optlist, {"imagewarning"});
    bool warning = false;
    if (const Option* o = list.Find("imagewarning")) warning = OptionList::AsBool(*o);
    std::string type;
    // The type is kept in the lower-case form listed here.
    for (const char* known : {"auto", "jpeg", "png"})
      if (EqualsNoCase(imagetype, known)) type = known;
    if (type.empty()) Fail(kErrArgument, "unknown image type '" + imagetype + "' (auto, jpeg or png)");
    std::vector<std::string> candidates;
    // A relative name is tried in each search folder, the most recently added first, then on its
    // own. With folders "a" then "b", "x.png" tries "b/x.png", "a/x.png" and then "x.png".
    if (!filename.empty() && filename.front() != '/')
      for (auto it = d.searchPath.rbegin(); it != d.searchPath.rend(); ++it)
        candidates.push_back(*it + "/" + filename);
    candidates.push_back(filename);
    ImageInfo info;
    std::string reason;
    for (const std::string& path : candidates) {
      std::string why;
      if (ProbeImage(path, type, info, why)) {
        d.images.push_back(info);
        d.imageOpen.push_back(true);
        // The handle is the image's index plus one.
        return static_cast<int>(d.images.size());
      }
      // The first failure's reason is kept, unless the name on its own fails, in which case that
      // reason is used.
      if (reason.empty() || path == filename) reason = why;
    }
    // With imagewarning the failure throws; otherwise -1 is returned and the reason recorded.
    if (warning) Fail(kErrImage, reason);
    d.Failed(kErrImage, reason, "load_image");
    return -1;
  });
}

void PDFlib::fit_image(int image, double x, double y, const std::string& optlist) {
  Impl& d = *m_impl;
  d.Call("fit_image", [&] {
    d.Traced("fit_image", image, x, y, optlist);
    d.Need(Impl::Scope::Page);
    if (image < 1 || image > static_cast<int>(d.images.size()) || !d.imageOpen[image - 1])
      Fail(kErrHandle, "image handle " + std::to_string(image) + " is not valid");
    OptionList list = Options(optlist, {"boxsize", "position", "fitmethod", "orientate"});
    // Accepts one or two numbers and repeats a single one; with a minimum of 2, exactly two are
    // needed.
    auto numbers = [](const Option& o, std::size_t minimum) {
      std::vector<double> values;
      for (const std::string& word : OptionList::AsWords(o)) {
        double v = 0;
        if (!ParseNumber(word, v)) throw OptionListError("option '" + o.key + "' needs numbers");
        values.push_back(v);
      }
      if (values.size() < minimum || values.size() > 2)
        throw OptionListError("option '" + o.key + "' needs " +
                              (minimum == 2 ? "two numbers" : "one or two numbers"));
      if (values.size() == 1) values.push_back(values[0]);
      return values;
    };
    double boxWidth = 0, boxHeight = 0, posX = 0, posY = 0;
    if (const Option* o = list.Find("boxsize")) {
      std::vector<double> v = numbers(*o, 2);
      boxWidth = v[0];
      boxHeight = v[1];
      if (boxWidth < 0 || boxHeight < 0) throw OptionListError("option 'boxsize' needs sizes of 0 or more");
    }
    if (const Option* o = list.Find("position")) {
      std::vector<double> v = numbers(*o, 1);
      posX = v[0];
      posY = v[1];
    }
    // The index of the fitmethod keyword; nofit is the default.
    std::size_t method = 0;  // nofit, meet, auto
    if (const Option* o = list.Find("fitmethod"))
      method = OptionList::AsKeyword(*o, {"nofit", "meet", "auto"});
    int turns = 0;
    if (const Option* o = list.Find("orientate"))
      turns = static_cast<int>(OptionList::AsKeyword(*o, {"north", "east", "south", "west"}));
    const ImageInfo& info = d.images[image - 1];
    // East and west are odd turns, so they swap width and height.
    double width = turns % 2 == 1 ? info.height : info.width;
    double height = turns % 2 == 1 ? info.width : info.height;
    // For a 200 x 100 image in a 100 x 100 box this is min(0.5, 1) = 0.5. Without a box it is 1.
    double meet = (boxWidth > 0 && boxHeight > 0) ? std::min(boxWidth / width, boxHeight / height) : 1.0;
    if (method == 1 && !(boxWidth > 0 && boxHeight > 0))
      throw OptionListError("fitmethod=meet needs a boxsize");
    // meet always scales; auto scales only when the image exceeds a box; nofit keeps size 1.
    double scale = method == 1                                                               ? meet
                   : method == 2 && (width > boxWidth || height > boxHeight) && boxWidth > 0 ? meet
                                                                                             : 1.0;
    // Position is a percentage of the space left over: a 100 x 100 box, an image scaled to 100 x
    // 50 and a position of 50 give bottom = y + 50 * 50 / 100 = y + 25.
    double left = x + (boxWidth - scale * width) * posX / 100;
    double bottom = y + (boxHeight - scale * height) * posY / 100;
    DisplayWriter(d.Ops())
        .op(Op::Image)
        .u32(static_cast<std::uint32_t>(image))
        .f32(left)
        .f32(bottom)
        .f32(scale)
        .u8(static_cast<std::uint8_t>(turns));
  });
}

void PDFlib::close_image(int image) {
  Impl& d = *m_impl;
  d.Call("close_image", [&] {
    d.Traced("close_image", image);
    if (image < 1 || image > static_cast<int>(d.images.size()) || !d.imageOpen[image - 1])
      Fail(kErrHandle, "image handle " + std::to_string(image) + " is not valid");
    // Placed copies stay: the file is read again when their page is written.
    d.imageOpen[image - 1] = false;
  });
}

// ---- navigation ------------------------------------------------------------------------------

void PDFlib::add_nameddest(const std::string& name, const std::string& optlist) {
  Impl& d = *m_impl;
  d.Call("add_nameddest", [&] {
    d.Traced("add_nameddest", name, optlist);
    d.Need(Impl::Scope::Page);
    OptionList list = Options(optlist, {"type", "left", "top", "zoom"});
    if (const Option* o = list.Find("type"))
      OptionList::AsKeyword(*o, {"fixed", "fitwidth", "fitpage", "fitwindow", "fitheight"});
    if (const Option* o = list.Find("zoom")) OptionList::AsNumber(*o);
    // Without left or top, the point is the page's top-left corner.
    double left = 0, top = d.current->height;
    if (const Option* o = list.Find("left")) left = OptionList::AsNumber(*o);
    if (const Option* o = list.Find("top")) top = OptionList::AsNumber(*o);
    std::string valid = ValidUtf8(name);
    d.CheckDestName(valid);
    if (valid.rfind(kReservedDestPrefix, 0) == 0)
      Fail(kErrArgument,
           "destination names beginning with '" + std::string(kReservedDestPrefix) + "' are reserved");
    // Names must be unique across the whole document, whichever page they are on.
    if (!d.document.destNames.insert(valid).second)
      Fail(kErrArgument, "destination '" + valid + "' exists already");
    DisplayWriter(d.Ops()).op(Op::Dest).f32(left).f32(top).str(valid);
  });
}

int PDFlib::create_bookmark(const std::string& text, const std::string& optlist) {
  Impl& d = *m_impl;
  return d.Call("create_bookmark", [&] {
    d.Traced("create_bookmark", text, optlist);
    // Allowed in document and page scope; in object scope Need throws.
    if (d.scope == Impl::Scope::Object) d.Need(Impl::Scope::Document);
    OptionList list = Options(optlist, {"parent", "destname", "destination", "open"});
    Bookmark bookmark;
    bookmark.text = ValidUtf8(text);
    if (const Option* o = list.Find("parent")) {
      bookmark.parent = OptionList::AsInt(*o);
      // Besides existing handles, 0 is accepted as parent.
      if (bookmark.parent < 0 || bookmark.parent > static_cast<int>(d.document.bookmarks.size()))
        Fail(kErrHandle, "bookmark handle " + std::to_string(bookmark.parent) + " is not valid");
    }
    // destname wins over destination; with neither, the bookmark points to the current page.
    if (const Option* o = list.Find("destname")) {
      bookmark.destName = ValidUtf8(OptionList::AsString(*o));
      d.CheckDestName(bookmark.destName);
    } else if (const Option* o = list.Find("destination")) {
      bookmark.page = d.DestinationPage(*o);
      // The page is recorded so that the replay can give it a destination.
      d.document.pageTargets.insert(bookmark.page);
    } else {
      if (d.current == nullptr) Fail(kErrScope, "a bookmark without destination needs a current page");
      bookmark.at = d.current;
    }
    if (const Option* o = list.Find("open")) bookmark.open = OptionList::AsBool(*o);
    d.document.bookmarks.push_back(std::move(bookmark));
    // The handle is the count of bookmarks, so the first one is 1.
    return static_cast<int>(d.document.bookmarks.size());
  });
}

int PDFlib::create_action(const std::string& type, const std::string& optlist) {
  Impl& d = *m_impl;
  return d.Call("create_action", [&] {
    d.Traced("create_action", type, optlist);
    // The same scope rule as create_bookmark.
    if (d.scope == Impl::Scope::Object) d.Need(Impl::Scope::Document);
    Impl::Action action;
    if (EqualsNoCase(type, "GoTo")) {
      OptionList list = Options(optlist, {"destname", "destination"});
      if (const Option* o = list.Find("destname")) {
        action.target = ValidUtf8(OptionList::AsString(*o));
        d.CheckDestName(action.target);
      } else if (const Option* o = list.Find("destination")) {
        // kind 1 is a page and 2 is a URI; a named destination keeps kind 0.
        action.kind = 1;
        action.page = d.DestinationPage(*o);
      } else {
        throw OptionListError("a GoTo action needs destname or destination");
      }
    } else if (EqualsNoCase(type, "URI")) {
      OptionList list = Options(optlist, {"url"});
      const Option* o = list.Find("url");
      if (o == nullptr) throw OptionListError("a URI action needs url");
      action.kind = 2;
      action.target = ValidUtf8(OptionList::AsString(*o));
    } else {
      Fail(kErrArgument, "unknown action type '" + type + "' (GoTo or URI)");
    }
    d.actions.push_back(action);
    // Action handles are 1-based and are never reused.
    return static_cast<int>(d.actions.size());
  });
}

void PDFlib::create_annotation(double llx, double lly, double urx, double ury, const std::string& type,
                               const std::string& optlist) {
  Impl& d = *m_impl;
  d.Call("create_annotation", [&] {
    d.Traced("create_annotation", llx, lly, urx, ury, type, optlist);
    d.Need(Impl::Scope::Page);
    if (!EqualsNoCase(type, "link")) Fail(kErrArgument, "unknown annotation type '" + type + "' (link)");
    OptionList list = Options(optlist, {"action", "highlight", "linewidth"});
    if (const Option* o = list.Find("highlight"))
      OptionList::AsKeyword(*o, {"none", "invert", "outline", "push"});
    if (const Option* o = list.Find("linewidth")) OptionList::AsNumber(*o);
    const Option* o = list.Find("action");
    if (o == nullptr) throw OptionListError("a link needs option 'action'");
    std::vector<std::string> words = OptionList::AsWords(*o);
    int handle = 0;
    // The option must be exactly "activate" followed by a handle.
    if (words.size() != 2 || !EqualsNoCase(words[0], "activate") || !ParseInt(words[1], handle))
      throw OptionListError("option 'action' needs {activate <action handle>}");
    if (handle < 1 || handle > static_cast<int>(d.actions.size()))
      Fail(kErrHandle, "action handle " + std::to_string(handle) + " is not valid");
    const Impl::Action& action = d.actions[handle - 1];
    // A page link records its page, just as a page bookmark does.
    if (action.kind == 1) d.document.pageTargets.insert(action.page);
    if (llx > urx) std::swap(llx, urx);
    if (lly > ury) std::swap(lly, ury);
    DisplayWriter(d.Ops())
        .op(Op::Link)
        .f32(llx)
        .f32(lly)
        .f32(urx)
        .f32(ury)
        .u8(static_cast<std::uint8_t>(action.kind))
        .u32(static_cast<std::uint32_t>(action.page))
        .str(action.target);
  });
}

// ---- parameters ------------------------------------------------------------------------------

void PDFlib::set_parameter(const std::string& key, const std::string& value) {
  Impl& d = *m_impl;
  d.Call("set_parameter", [&] {
    d.Traced("set_parameter", key, value);
    // Fail does not return, so every path out of this lambda yields a bool or throws.
    auto boolean = [&]() {
      if (EqualsNoCase(value, "true")) return true;
      if (EqualsNoCase(value, "false")) return false;
      Fail(kErrParameter, "parameter '" + key + "' needs true or false, not '" + value + "'");
    };
    std::string name;
    if (EqualsNoCase(key, "binding")) {
      name = "binding";
    } else if (EqualsNoCase(key, "objorient") || EqualsNoCase(key, "warning")) {
      // These values are only checked; they are stored as given.
      boolean();
      name = EqualsNoCase(key, "warning") ? "warning" : "objorient";
    } else if (EqualsNoCase(key, "tracefile")) {
      d.trace.SetFile(value);
      name = "tracefile";
    } else if (EqualsNoCase(key, "trace")) {
      d.trace.Enable(boolean());
      name = "trace";
    } else if (EqualsNoCase(key, "SearchPath")) {
      if (value.empty()) Fail(kErrParameter, "parameter 'SearchPath' needs a folder");
      // Each folder is appended; load_image tries the last one added first.
      d.searchPath.push_back(value);
      name = "SearchPath";
    } else if (EqualsNoCase(key, "hypertextencoding")) {
      if (!EqualsNoCase(value, "host") && !EqualsNoCase(value, "unicode") && !EqualsNoCase(value, "utf8") &&
          !EqualsNoCase(value, "auto"))
        Fail(kErrParameter, "parameter 'hypertextencoding' needs host, unicode, utf8 or auto");
      name = "hypertextencoding";
    } else {
      Fail(kErrParameter, "unknown parameter '" + key + "'");
    }
    // Stored under the canonical name with the value as given, which get_parameter returns.
    d.parameters[name] = value;
  });
}

std::string PDFlib::get_parameter(const std::string& key, double modifier) {
  Impl& d = *m_impl;
  return d.Call("get_parameter", [&] {
    d.Traced("get_parameter", key, modifier);
    // Here modifier is a font handle; the face's family name is returned.
    if (EqualsNoCase(key, "fontname")) return d.fonts.Face(d.Font(static_cast<int>(modifier))).family;
    for (const auto& [name, value] : d.parameters)
      if (EqualsNoCase(key, name)) return value;
    // A known parameter that was never set reads as an empty string.
    for (const char* known :
         {"binding", "objorient", "tracefile", "trace", "warning", "SearchPath", "hypertextencoding"})
      if (EqualsNoCase(key, known)) return std::string();
    Fail(kErrParameter, "unknown parameter '" + key + "'");
  });
}

double PDFlib::get_value(const std::string& key, double modifier) {
  Impl& d = *m_impl;
  return d.Call("get_value", [&] {
    d.Traced("get_value", key, modifier);
    if (EqualsNoCase(key, "imagewidth") || EqualsNoCase(key, "imageheight")) {
      // The modifier is truncated to an image handle.
      int image = static_cast<int>(modifier);
      if (image < 1 || image > static_cast<int>(d.images.size()) || !d.imageOpen[image - 1])
        Fail(kErrHandle, "image handle " + std::to_string(image) + " is not valid");
      const ImageInfo& info = d.images[image - 1];
      return static_cast<double>(EqualsNoCase(key, "imagewidth") ? info.width : info.height);
    }
    if (EqualsNoCase(key, "pagecount")) return static_cast<double>(d.document.pages.size());
    if (EqualsNoCase(key, "font")) return static_cast<double>(d.currentFont);
    if (EqualsNoCase(key, "fontsize")) return d.currentFontSize;
    Fail(kErrParameter, "unknown value '" + key + "'");
  });
}

std::string PDFlib::utf16_to_utf8(const std::string& utf16string) {
  Impl& d = *m_impl;
  return d.Call("utf16_to_utf8", [&] {
    d.Traced("utf16_to_utf8", utf16string);
    // Odd lengths are rejected, since each unit needs two bytes.
    if (utf16string.size() % 2 != 0) Fail(kErrArgument, "UTF-16 text of odd length");
    auto byte = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(utf16string[i]));
    };
    std::size_t i = 0;
    bool bigEndian = false;
    // FE FF marks big-endian and FF FE little-endian; both are skipped. Without a mark the text is
    // read as little-endian.
    if (utf16string.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
      bigEndian = true;
      i = 2;
    } else if (utf16string.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
      i = 2;
    }
    auto unit = [&](std::size_t k) {
      return bigEndian ? (byte(k) << 8) | byte(k + 1) : byte(k) | (byte(k + 1) << 8);
    };
    std::string out;
    for (; i < utf16string.size(); i += 2) {
      std::uint32_t u = unit(i);
      // A high surrogate joins with a following low one: D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600.
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < utf16string.size()) {
        std::uint32_t low = unit(i + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          i += 2;
          continue;
        }
      }
      // A surrogate left unpaired becomes U+FFFD.
      AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
  });
}
