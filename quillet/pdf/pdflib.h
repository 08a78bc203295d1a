// PDFlib: the program's own PDF-writing object, on cairo, pango and fontconfig.
//
// The PDF generator talks to one PDFlib object per report. The object keeps the document as a list
// of pages in final order, each page a display list of drawing operations; end_document replays
// the pages in order onto one cairo PDF surface and writes the file under a temporary name in its
// folder, renamed over the target only when complete.
//
// Conventions shared by every operation:
// - Strings are UTF-8 (the host encoding of this program); text that is not valid UTF-8 has its
//   bad bytes replaced by U+FFFD. Coordinates are PDF points with the origin at the bottom left
//   of the page.
// - Option lists are "key=value" pairs separated by blanks; a value is a word or a braced list
//   ("fontname={Times New Roman}", "fillcolor={rgb 1 0 0}", "destination={type=fitwidth page=3}").
//   Keys and keywords are compared without regard to case. A malformed list, an unknown key or a
//   value of the wrong form throws PDFlib::Exception (number kErrOptionList) naming the operation.
// - Misuse (an operation outside its scope, e.g. rect with no page open; a handle that is not
//   open; a page number out of range) throws PDFlib::Exception. Only begin_document, load_font
//   and load_image report failure by returning -1; get_errmsg and get_errnum then say why.
// - Handles (fonts, images, textflows, bookmarks, actions) are positive ints.
// - Tracing: once the parameter "tracefile" names a file and "trace" is "true", every call
//   appends one line (operation name, arguments, and the result where there is one) to that file.
//   Without those parameters nothing is traced and no trace file is made.
//
// Scopes: object (no document) -> begin_document -> document -> begin_page_ext / resume_page ->
// page -> suspend_page / end_page_ext -> document -> end_document -> object.
//
// For the generator: each library call "PDF_name(p, text, length, ...)" is the method "name(text,
// ...)" here (lengths are the strings' own; PDF_set_info2 is set_info, PDF_stringwidth2 is
// stringwidth). Page numbers in begin_page_ext and resume_page are positions in the page list as it
// stands at the call; page numbers in a destination ({page=N}) are positions in the finished
// document, checked at end_document. A textflow's option list is parsed once per distinct list
// and its font loaded with it, so building the same list for every cell costs a lookup. Text is
// already UTF-8: no conversion is needed before create_textflow (utf16_to_utf8 exists for callers
// that hold UTF-16). Tracing is what the generator turns on from TARN_PDFLIB_TRACE_PATH with the
// parameters "tracefile" and "trace"; the binding never reads the environment itself.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

class PDFlib {
 public:
  // Error numbers carried by Exception (and by get_errnum after a -1 result).
  enum ErrorNumber {
    kErrOptionList = 1100,  // option list malformed, unknown option, or a value of the wrong form
    kErrParameter = 1200,   // unknown parameter or value in set_parameter/get_parameter/get_value
    kErrScope = 2000,       // operation called in the wrong scope
    kErrHandle = 2100,      // font, image, textflow, bookmark or action handle not valid
    kErrArgument = 2200,    // argument out of range (page number, page size, colour, name)
    kErrFont = 2400,        // font not found (load_font result -1, or an option naming a font)
    kErrImage = 2500,       // image cannot be read (load_image result -1)
    kErrIO = 2600,          // the document, a temporary file or the trace cannot be written
    kErrCairo = 2700,       // the drawing library reported an error
  };

  // Fields in order: message, number, name of the operation that failed, opaque pointer (the
  // PDFlib object).
  class Exception : public std::runtime_error {
   public:
    Exception(const std::string& errmsg, int errnum, const std::string& apiname, void* opaque);
    const std::string& get_errmsg() const { return m_errmsg; }
    int get_errnum() const { return m_errnum; }
    const std::string& get_apiname() const { return m_apiname; }
    const void* get_opaque() const { return m_opaque; }

   private:
    std::string m_errmsg;
    int m_errnum;
    std::string m_apiname;
    void* m_opaque;
  };

  // Sets the parameters "binding" ("C++") and "objorient" ("true"), as the library's bindings do.
  PDFlib();
  // An unfinished document's temporary file is removed; the target is left as it was.
  ~PDFlib();
  PDFlib(const PDFlib&) = delete;
  PDFlib& operator=(const PDFlib&) = delete;

  // ---- document -------------------------------------------------------------------------------
  // Opens filename for writing (a temporary file beside it; relative names are taken from the
  // current folder). optlist: none accepted. Returns 1, or -1 when the file cannot be created
  // (get_errmsg names the file and the system's reason).
  int begin_document(const std::string& filename, const std::string& optlist);
  // Replays every page in order, writes outlines, links and destinations, flushes and renames the
  // file over filename. Every page must have been ended. optlist: none accepted. Throws kErrIO
  // (naming the file and the reason) when writing fails; the target is then left untouched.
  void end_document(const std::string& optlist);
  // Document information. key: "Author", "Creator", "Title", "Subject" or "Keywords" (UTF-8), or
  // "CreationDate" as "YYYY-MM-DDThh:mm:ssZ" (UTC; without it the moment end_document runs), so
  // that a document written twice from the same input is the same bytes.
  void set_info(const std::string& key, const std::string& value);

  // ---- pages ----------------------------------------------------------------------------------
  // Begins a page of width x height points (1 to 14400) and makes it current. optlist:
  // pagenumber=N inserts the page at position N (1 .. page count + 1); without it the page is
  // appended. Positions are positions in the final document.
  void begin_page_ext(double width, double height, const std::string& optlist);
  // Leaves the current page open for later (document scope afterwards). optlist: none accepted.
  void suspend_page(const std::string& optlist);
  // Makes page N current again. optlist: pagenumber=N (required), N a position in the final
  // document whose page is open (suspended, not ended).
  void resume_page(const std::string& optlist);
  // Ends the current page: nothing more can be drawn on it. optlist: none accepted.
  void end_page_ext(const std::string& optlist);

  // ---- graphics (page scope) ------------------------------------------------------------------
  // fstype: "fill", "stroke", "fillstroke" or "both"; colorspace: "rgb" (c1..c3), "gray" (c1) or
  // "cmyk" (c1..c4), components 0..1. The default fill and stroke colour is black.
  void setcolor(const std::string& fstype, const std::string& colorspace, double c1, double c2, double c3,
                double c4);
  void setlinewidth(double width);  // default 1
  void moveto(double x, double y);
  void lineto(double x, double y);
  void closepath();
  void rect(double x, double y, double width, double height);
  // Paint the current path and clear it.
  void fill();
  void stroke();
  void fill_stroke();

  // ---- fonts ----------------------------------------------------------------------------------
  // fontname: a family, optionally followed by the style words " Bold" and/or " Italic" (e.g.
  // "Times New Roman Bold Italic"); the family and the style are resolved through fontconfig as
  // separate fields. A family resolves to itself or to a metric-compatible substitute that
  // fontconfig declares for it (Liberation for the common office faces); the style must exist as a
  // real face. Returns the font handle (the same handle for the same name), or -1 when the family
  // or style is not available. encoding: "auto", "host", "unicode" or "winansi" (all text is
  // UTF-8). optlist: fontwarning=true makes a missing font an exception instead of -1 (default
  // false); embedding=true|false is accepted (fonts are always embedded as subsets).
  int load_font(const std::string& fontname, const std::string& encoding, const std::string& optlist);
  // The current font, used by fit_textline when its options name none.
  void setfont(int font, double fontsize);
  // Width in points of text set on one line in font at fontsize.
  double stringwidth(const std::string& text, int font, double fontsize);
  // keyword: "ascender", "descender" (negative), "capheight" or "xheight", in points per point of
  // font size. optlist: none accepted. (The resolved family is get_parameter("fontname", font).)
  double info_font(int font, const std::string& keyword, const std::string& optlist);

  // ---- text -----------------------------------------------------------------------------------
  // A textflow over text. optlist:
  //   fontname={family [Bold] [Italic]} with encoding=..., or font=<handle>; fontsize=<points>
  //   (both required); alignment=left|right|center (default left); underline=, strikeout=
  //   (true|false); fillcolor={rgb r g b}|{gray g}|{cmyk c m y k}; textformat=utf8|auto|bytes
  //   (the text is UTF-8 in every case); begoptlistchar=none|<char> and embedding= are accepted
  //   (inline option lists in the text are not interpreted: the text is always taken as written).
  // Returns the textflow handle.
  int create_textflow(const std::string& text, const std::string& optlist);
  // Sets as many lines of the flow's remaining text as fit into the box (llx, lly)-(urx, ury):
  // lines break at the opportunities of the text (blanks, hyphens, and inside a word that is
  // wider than the box), "\n" ends a line; the first baseline sits one ascender below ury, the
  // following ones one font size apart, and a line fits while its baseline is not below lly.
  // Returns "_stop" when all the text is placed, "_boxfull" when some remains; the next fit
  // continues after the last line placed. optlist: blind=true|false; a blind fit only measures
  // (nothing is drawn, the position stays, and no page need be open).
  std::string fit_textflow(int textflow, double llx, double lly, double urx, double ury,
                           const std::string& optlist);
  // keyword: "boxlinecount" (lines placed by the last fit), "textwidth" (widest of those lines),
  // "textheight" (their height from ury to the last baseline), "remainingchars" (bytes left).
  double info_textflow(int textflow, const std::string& keyword);
  void delete_textflow(int textflow);
  // One line of text with its baseline starting at (x, y). optlist: font=, fontname= with
  // encoding=, fontsize=, fillcolor=, underline=, strikeout= as for create_textflow; without a
  // font the current font (setfont) is used.
  void fit_textline(const std::string& text, double x, double y, const std::string& optlist);

  // ---- images ---------------------------------------------------------------------------------
  // imagetype: "auto", "jpeg" or "png". A relative filename is looked up in the folder of the
  // parameter "SearchPath" first. JPEG files are embedded as they are, with the pixel size read
  // from the header. Returns the image handle or -1 when the file cannot be read or is not of the
  // type. optlist: imagewarning=true makes such a failure an exception instead of -1 (default
  // false).
  int load_image(const std::string& imagetype, const std::string& filename, const std::string& optlist);
  // Places the image (1 pixel = 1 point) with its reference point at (x, y). optlist:
  //   boxsize={w h}: the fit box with its lower left corner at (x, y) (default none: 0 x 0);
  //   position={px py}: percentages of the box and of the image that coincide (default {0 0});
  //   fitmethod=nofit|meet|auto (auto: meet when the image is larger than the box, else nofit);
  //   orientate=north|east|south|west: the direction the image's top edge points to.
  void fit_image(int image, double x, double y, const std::string& optlist);
  void close_image(int image);

  // ---- navigation -----------------------------------------------------------------------------
  // A named destination on the current page. optlist: type=fixed|fitwidth|fitpage (all open at
  // the given position), left=<x>, top=<y> (default: the page's top left). Names are unique.
  void add_nameddest(const std::string& name, const std::string& optlist);
  // An outline entry. optlist: parent=<bookmark handle or 0 for the top level>, destname=<name>
  // or destination={page=N [type=...]} (N a final page position; default: the current page),
  // open=true|false. Returns the bookmark handle.
  int create_bookmark(const std::string& text, const std::string& optlist);
  // type: "GoTo" with destname=<name> or destination={page=N [type=fitwidth|fixed|fitpage]}
  // (N a final page position, checked at end_document), or "URI" with url=<text>. Returns the
  // action handle.
  int create_action(const std::string& type, const std::string& optlist);
  // type: "link" over the rectangle (llx, lly)-(urx, ury) of the current page. optlist:
  // action={activate <action handle>} (required), highlight=none|invert|outline|push,
  // linewidth=<n> (accepted; links are drawn without a border).
  void create_annotation(double llx, double lly, double urx, double ury, const std::string& type,
                         const std::string& optlist);

  // ---- parameters and values ------------------------------------------------------------------
  // Parameters: "binding", "objorient", "tracefile" (path), "trace" (true|false), "warning"
  // (true|false), "SearchPath" (a folder for relative image names), "hypertextencoding"
  // ("host", "unicode" or "utf8": all mean UTF-8 here).
  void set_parameter(const std::string& key, const std::string& value);
  // Any parameter above; "fontname" with modifier = a font handle gives the font's family as
  // resolved (e.g. "Liberation Serif").
  std::string get_parameter(const std::string& key, double modifier);
  // "imagewidth" / "imageheight" (pixels; modifier = image handle), "pagecount" (pages begun so
  // far), "fontsize" (current font size), "font" (current font handle).
  double get_value(const std::string& key, double modifier);
  // UTF-16 (host byte order, as produced by a conversion from the host code page) to UTF-8.
  std::string utf16_to_utf8(const std::string& utf16string);

  // The last failure of an operation that returned -1 (empty / 0 when there was none).
  std::string get_errmsg() const;
  int get_errnum() const;
  std::string get_apiname() const;

  // How many bytes of suspended pages' display lists stay in memory; beyond it they move to a
  // temporary file until end_document. Default 16 MiB; 0 moves every suspended page.
  void set_spill_budget(std::size_t bytes);

  class Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};
