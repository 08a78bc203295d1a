#include "quillet/resources/string_table.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// Sorted by id; each id once (checked below at compile time). Texts are UTF-8 and are
// written exactly as the program shows or uses them, trailing blanks included.
constexpr StringTableEntry kStrings[] = {
    // Tooltip of the editor's "Available Sections" tree.
    {1069, "Object Type"},

    // Editor toolbar tooltips (the id is the command id) and the layout list tooltip.
    {32790, "Open Template"},
    {32791, "Save Template"},
    {32793, "New Template"},
    {32795, "Run"},
    {32797, "Item Properties"},
    {32798, "Delete Item"},
    {32799, "Document Structure"},

    // The product name (window titles, file types).
    {32800, "Quillet"},

    // Template files.
    {32801,
     "Found invalid section in report! The template is either corrupted or has been created within another "
     "application."},

    // Template browser: a reports folder that cannot be listed.
    {32802,
     "No report directory can be located! Choose Browse... and select the folder that holds your report "
     "templates."},

    // Output files and output types.
    {32803, "Cannot open file %s for writing! It might be already loaded in the %s reader!"},
    {32805, "Cannot open file %s for writing!"},
    {32806, "RTF"},
    {32807, "TEXT"},
    {32808, "HTML"},

    // Template browser.
    {32810, "Error loading reports!"},
    {32811, "Directory: "},
    {32812, "NONE"},
    {32813, "Reports Folder: "},

    // Alignment choices of the property pages.
    {32814, "Left"},
    {32815, "Right"},
    {32816, "Center"},
    {32817, "Default"},
    {32819, "Do you want to apply these settings to the current report template?"},
    {32820, "Cannot Create Directory "},
    {32822, "{none}"},

    // Document tree labels.
    {32826, "Document Properties"},
    {32827, "Table of Contents / Index for PDF"},
    {32828, "Export As"},

    // Errors dialog; item descriptions in the layout list.
    {32830, "There are some errors. Do you want to see the errors?"},
    {32831, "section"},
    {32832, "table"},
    {32833, "column"},

    // Opening the result and progress texts.
    {32834, "Cannot run the TEXT reader (MS Excel,Notepad, etc)!"},
    {32835, "Generating section: "},
    {32836, "Cannot run the Internet Browser (IE, Netscape, etc)!"},
    {32837, "Generating Main Page"},
    {32838, "Generating List Components"},
    {32839, "Generating Title Page"},
    {32840, "Cannot run the RTF reader (MS Word, WordPerfect, etc)!"},
    {32841, "Generating Begin Document"},
    {32842, "Generating End Document"},
    {32843, "Generating Title Document"},
    {32844, "Generating Header and Footer"},
    {32845, "Generating Table Of Content"},
    {32846, "Getting data for section: "},
    {32848, "No selection for section: "},
    {32849,
     "Quillet Runtime Error! Problems with the client application. Please report it as a problem to Gantry "
     "Tarn "
     "Data Modeler / Gantry Process Modeler support team."},

    // Editor and preferences.
    {32850, "Properties"},
    {32851, "The report template has been modified! Do you want to save it?"},
    {32853, "Open"},
    {32855, "Quillet Preferences"},
    {32856, "Your Name"},
    {32857, "Your Organization"},
    {32858, "Cannot open the preferences file!"},
    {32859, "Serialization Error! Preferences not saved."},
    {32860, "Serialization Error! Preferences not loaded."},
    {32867, "Document "},

    // Foreign report conversion.
    {32868, "Quillet: Cannot load the convertion dll"},
    {32869, "Quillet: Cannot get the address of GetAlienReportsAsMOP func!"},

    // Template load and save.
    {32870, "Quillet :Serialization Error! Template Document not opened."},
    {32871, "Quillet :Serialization Error! Template Document not saved."},

    // Macro descriptions, in macro table order.
    {32872, "Model name"},
    {32873, "Organization name"},
    {32874, "Author"},
    {32875, "Abbreviated weekday name"},
    {32876, "Full weekday name"},
    {32877, "Day of month as decimal number (01 - 31)"},
    {32878, "Abbreviated month name"},
    {32879, "Full month name"},
    {32880, "Month as decimal number"},
    {32881, "Year as decimal number"},
    {32882, "Second as decimal number(00 - 59)"},
    {32883, "Minute as decimal number(00 - 59)"},
    {32884, "Hour in 24-hour format(00 - 23)"},
    {32885, "Hour in 12-hour format(01 - 12)"},
    {32886, "Current locale\xE2\x80\x99s A.M./P.M."},  // U+2019 RIGHT SINGLE QUOTATION MARK

    // Logo.
    {32887, "Internal"},
    {32888, "Picture Preview Unavailable"},
    {32889, "Not a vaild image format!"},

    {32891, "Are you sure you want to delete the selected report template?"},
    // Two trailing blanks belong to the text.
    {32892,
     "Picture not generated! It's very likely that the intended diagram is too big. Solutions: break it into "
     "smaller Subject Areas or use a lower zoom level.  "},

    // HTML pages.
    {32893, "Report Components:"},
    {32894, "Print Report"},
    {32895, "Close Window"},
    {32896, "TABULAR"},
    {32897, "HIERARCHICAL"},
    {32898, "FORMATS:"},

    // RTF table of contents.
    {32899, "Table of Contents"},
    {32900,
     "'Table of Contents' needs to be generated! For instance, if this is Microsoft Word then you need to "
     "select "
     "this text, bring up the context menu - right mouse click, and choose 'Update Field'."},

    // Factory font members, as decimal text: lfWidth, lfEscapement, lfOrientation, lfItalic,
    // lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
    // lfPitchAndFamily; then the face name.
    {32913, "0"},
    {32914, "0"},
    {32915, "0"},
    {32916, "0"},
    {32917, "0"},
    {32918, "0"},
    {32919, "1"},
    {32920, "2"},
    {32921, "0"},
    {32922, "0"},
    {32923, "0"},
    {32924, "Times New Roman"},

    // Logo file dialog filter.
    {32925, "Jpeg (*.jpeg;*.jpg)|*.jpeg; *.jpg|Bitmap (*.bmp)|*.bmp|Gif (*.gif)|*.gif|All Files (*.*)|*.*||"},

    // PDF.
    {32926, "PDF"},
    {32927, "Cannot run the PDF reader (Adobe Acrobat)"},
    {32928, "Exception occurred in PDFlib: %d, %s, %s"},
    {32929, "%1 Ostrand's Quillet"},
    {32930, "alignment=%s"},
    {32931, "parent=%d destname=%s"},
    {32932, "fontname={%s} fontsize=%d underline=%s strikeout=%s encoding=auto"},
    {32933, "fillcolor={rgb %f %f %f}"},
    // The title of a table nested in a record: the record's name and the table's.
    {32935, "(s) of \"%s\" %s"},
    {32936, "destination={type=fitwidth page=%d}"},
    {32937, "action={activate %d}"},
    {32938, "\\pdflib_trace.trace"},  // one backslash: appended to a folder as its separator
    {32939, "%s(s)"},
    {32940, "fontname={Arial} fontsize=10 encoding=host"},
    {32942, "type=fixed left=1 top=%d"},
    {32943, "destname=%s"},
    {32944, "pagenumber=%d"},
    {32945, "begoptlistchar=none"},
    {32946, "blind=%s"},

    // Run driver: the host gave no record set. 32947 ends with a line feed.
    {32947,
     "The report/s you are trying to generate is too large. Please reduce the size/number of reports "
     "generated.\n"},
    {32948, " The last sub report that could have been generated successfully was: "},

    // PDF (continued).
    {32949, "boxsize={%d %d} position={%d %d} fitmethod=%s orientate=%s"},
    {32950, "auto"},
    {32951, "fontwarning=false"},
    {32952, "nofit"},
    {32953, "Table Of Contents"},
    {32954, "There is no information associated to this object!"},
    {32955, "UDP(s)"},
    {32956, "Name"},
    {32957, "Phrase"},
    {32958, "Generating Index"},
    {32959, "Index"},
    {32960, "Index-%d"},
    {32961, "Page %d of %d"},

    // Page sizes, in page size table order.
    {32962, "A0"},
    {32963, "A1"},
    {32964, "A2"},
    {32965, "A3"},
    {32966, "A4"},
    {32967, "A5"},
    {32968, "A6"},
    {32969, "Letter"},
    {32970, "Legal"},
    {32971, "Ledger"},
    {32972, "11x17"},

    {32973,
     "This Version of Gantry Tarn Quillet File is not supported for your Current Gantry Tarn Data Modeler."},
    // Texts of our own, beside the numbered ones.
    {33001, "The object type of this section is not in the model: "},

    // Markdown reports.
    {33002, "Markdown"},
    {33003, "Cannot open the Markdown report: no viewer for Markdown files is set up!"},
};

constexpr bool IsStrictlyAscending() {
  for (std::size_t i = 1; i < std::size(kStrings); ++i) {
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  }
  return true;
}
static_assert(IsStrictlyAscending(), "string table ids must be sorted and unique");

const StringTableEntry* Find(unsigned int id) {
  const auto* end = std::end(kStrings);
  const auto* it = std::lower_bound(std::begin(kStrings), end, id,
                                    [](const StringTableEntry& e, unsigned int key) { return e.id < key; });
  return (it != end && it->id == id) ? it : nullptr;
}

}  // namespace

CString LoadString(unsigned int id) {
  const StringTableEntry* e = Find(id);
  return e ? CString(e->text) : CString();
}

bool HasString(unsigned int id) { return Find(id) != nullptr; }

std::span<const StringTableEntry> StringTableEntries() { return kStrings; }
