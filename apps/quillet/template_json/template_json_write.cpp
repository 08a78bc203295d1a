// Writing a template as its JSON form: every field of every item, so that reading the result
// gives back a template saved with the same bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/quillet/template_json/template_json.h"
#include "apps/quillet/template_json/template_json_choices.h"
#include "apps/quillet/template_json/template_json_words.h"
#include "quillet/platform/codepage.h"
#include "quillet/template/format.h"
#include "quillet/template/template_file.h"

namespace template_json {

namespace {

// "#RRGGBB"; a value with bits above the colour (never written by the editor) as the number.
Json ColorJson(COLORREF cr) {
  // Any bit above the low 24 makes the value a plain number, which ReadColor accepts whole;
  // otherwise 0x302010 becomes "#102030", with red first.
  if (cr >> 24) return cr;
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(cr), GetGValue(cr), GetBValue(cr));
  return text;
}

Json FontJson(const LOGFONT* pFont) {
  // A missing font is written with every field zero and an empty face, so the form always has all
  // fourteen font keys.
  const LOGFONT lf = pFont ? *pFont : LOGFONT{};
  Json j = Json::object();
  j["height"] = lf.lfHeight;
  j["width"] = lf.lfWidth;
  j["escapement"] = lf.lfEscapement;
  j["orientation"] = lf.lfOrientation;
  j["weight"] = lf.lfWeight;
  j["italic"] = lf.lfItalic;
  j["underline"] = lf.lfUnderline;
  j["strikeOut"] = lf.lfStrikeOut;
  j["charSet"] = lf.lfCharSet;
  j["outPrecision"] = lf.lfOutPrecision;
  j["clipPrecision"] = lf.lfClipPrecision;
  j["quality"] = lf.lfQuality;
  j["pitchAndFamily"] = lf.lfPitchAndFamily;
  // strnlen stops at LF_FACESIZE, so a name that fills the array without a terminating zero is
  // still read within it. The text goes to UTF-8 here and back to Windows-1252 in ReadFont.
  j["face"] = Cp1252ToUtf8(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
  return j;
}

void DocumentFieldsJson(const CQLTDocFormat& f, Json& j) {
  j["title"] = f.m_strTitle;
  j["titleFont"] = FontJson(f.m_pTitleFont.get());
  j["titleColor"] = ColorJson(f.m_crTitle);
  j["header"] = f.m_strHeader;
  j["headerFont"] = FontJson(f.m_pHeaderFont.get());
  j["headerColor"] = ColorJson(f.m_crHeader);
  // Numbered settings go through WordOf with the same tables ReadSetting uses, so every value
  // reads back, whether it has a word or not.
  j["headerAlign"] = WordOf(f.m_nHeaderAlign, kAligns);
  j["footer"] = f.m_strFooter;
  j["footerFont"] = FontJson(f.m_pFooterFont.get());
  j["footerColor"] = ColorJson(f.m_crFooter);
  j["footerAlign"] = WordOf(f.m_nFooterAlign, kAligns);
  j["definition"] = f.m_strDefinition;
  Json text = Json::object();
  text["duplicates"] = f.m_TextExport.m_bDuplicates;
  text["delimiter"] = WordOf(f.m_TextExport.m_nDelimiter, kDelimiters);
  text["qualifier"] = WordOf(f.m_TextExport.m_nQualifier, kQualifiers);
  text["delimiterText"] = f.m_TextExport.m_strDelimiter;
  j["textExport"] = std::move(text);
  j["outputFolder"] = f.m_strOutputFolder;
  j["defaultOutputFolder"] = f.m_bDefaultOutputFolder;
  j["pictureMode"] = WordOf(f.m_nPictureMode, kPictureModes);
  j["maxColumnWidth"] = f.m_nMaxColumnWidth;
  j["orientation"] = WordOf(f.m_nOrientation, kOrientations);
  j["pageSize"] = WordOf(f.m_nPageSize, kPageSizes);
}

void SectionFieldsJson(const CQLTRepFormat& f, Json& j) {
  j["name"] = f.m_strName;
  j["font"] = FontJson(f.m_pFont.get());
  j["foreground"] = ColorJson(f.m_crFore);
  j["background"] = ColorJson(f.m_crBack);
  j["align"] = WordOf(f.m_nAlign, kAligns);
  j["layout"] = WordOf(f.m_nLayout, kLayouts);
}

void TableFieldsJson(const CQLTTabFormat& f, Json& j) {
  j["name"] = f.m_strName;
  j["font"] = FontJson(f.m_pFont.get());
  j["foreground"] = ColorJson(f.m_crFore);
  j["background"] = ColorJson(f.m_crBack);
  j["align"] = WordOf(f.m_nAlign, kAligns);
}

void ColumnFieldsJson(const CQLTColFormat& f, Json& j) {
  j["name"] = f.m_strName;
  j["headerFont"] = FontJson(f.m_pHeaderFont.get());
  j["headerForeground"] = ColorJson(f.m_crHeaderFore);
  j["headerBackground"] = ColorJson(f.m_crHeaderBack);
  j["align"] = WordOf(f.m_nAlign, kAligns);
  j["cellFont"] = FontJson(f.m_pCellFont.get());
  j["cellForeground"] = ColorJson(f.m_crCellFore);
  j["cellBackground"] = ColorJson(f.m_crCellBack);
}

Json IdJson(const ID_OBJECT* pID) {
  if (const auto id = IdValue(pID)) return *id;
  return nullptr;
}

// One node without its children. A format whose kind is not the one the node's position calls
// for (a table for the root and inner nodes, a column for leaves) says its "type".
Json NodeFieldsJson(const CQueryNode& node, bool bRoot) {
  const CQueryInfo& info = node.GetInfo();
  Json j = Json::object();
  j["id"] = IdJson(info.m_pID);
  j["name"] = info.m_strName;
  // Any nonzero m_bSelected is written as true.
  j["selected"] = info.m_bSelected != 0;
  if (!info.m_pFormat) {
    j["format"] = nullptr;
    return j;
  }
  const int nType = info.m_pFormat->GetType();
  // The root and every node with children call for a table, and a leaf for a column; a leaf that
  // holds a table format therefore gets "type": "table".
  const int nPositionType = bRoot || !node.IsLeaf() ? QLT_FORMAT_TABLE : QLT_FORMAT_COLUMN;
  Json format = Json::object();
  if (nType != nPositionType) format["type"] = WordOf(nType, kFormatTypes);
  // Any type other than a table is written as a column.
  if (nType == QLT_FORMAT_TABLE)
    TableFieldsJson(*static_cast<const CQLTTabFormat*>(info.m_pFormat), format);
  else
    ColumnFieldsJson(*static_cast<const CQLTColFormat*>(info.m_pFormat), format);
  j["format"] = std::move(format);
  return j;
}

// A whole query tree, walked with a stack of the nodes on the way down: each frame holds its
// node's object until the last child has been moved into it.
Json TreeJson(const CQueryTree* pTree, const std::string& where) {
  // A missing tree, or one without a root, is written as null.
  if (!pTree || !pTree->GetRoot()) return nullptr;
  struct SFrame {
    const CQueryNode* pNode;
    Json json;
    std::size_t nNext;
  };
  std::vector<SFrame> stack;
  stack.push_back({pTree->GetRoot(), NodeFieldsJson(*pTree->GetRoot(), true), 0});
  for (;;) {
    SFrame& top = stack.back();
    const auto& children = top.pNode->m_arrChildren;
    if (top.nNext < children.size()) {
      // The depth is checked before a child is pushed, so the stack never holds more than
      // kMaxTreeDepth frames; where names the tree in the message, as in "sections[0].tree".
      if (stack.size() >= static_cast<std::size_t>(kMaxTreeDepth))
        throw FormError(where + ": the query tree has more than " + std::to_string(kMaxTreeDepth) +
                        " levels, more than the JSON form holds");
      // "children" is made only with the first child, so a leaf has no such key.
      if (top.nNext == 0) top.json["children"] = Json::array();
      const CQueryNode* pChild = children[top.nNext++];
      // push_back may move the frames and leave top dangling, so the loop goes round again and
      // takes stack.back() anew.
      stack.push_back({pChild, NodeFieldsJson(*pChild, false), 0});
      continue;
    }
    // When the root's last child is done, only the root frame is left, and it holds the whole
    // tree.
    if (stack.size() == 1) return std::move(stack.back().json);
    // The object is moved out before pop_back destroys its frame, then appended to the parent,
    // which is now the top.
    Json done = std::move(top.json);
    stack.pop_back();
    stack.back().json["children"].push_back(std::move(done));
  }
}

}  // namespace

Json ToJson(const CQLTTemplate& tmpl) {
  Json j = Json::object();
  j["version"] = tmpl.m_nFileVersion;
  j["treeLayout"] = WordOf(static_cast<int>(tmpl.m_treeLayout), kTreeLayouts);
  // A template with no items is written with a null document and an empty list of sections.
  if (tmpl.GetCount() == 0) {
    j["document"] = nullptr;
    j["sections"] = Json::array();
    return j;
  }

  // Item 0 is read as the document, and every later item as a section.
  const CQLTTemplateItem& doc = *tmpl.GetItem(0);
  Json document = Json::object();
  // The id is written only when it is not QLT_ID_DOCUMENT; an identifier of another kind gives no
  // value, so it is written too, as null.
  if (IdValue(doc.GetID()) != QLT_ID_DOCUMENT) document["id"] = IdJson(doc.GetID());
  const auto choices = DocumentChoices(doc.GetTree());
  // When DocumentChoices gives a pair, its output type and table-of-contents flag are written and
  // the tree is not; otherwise the tree is written in full.
  if (choices) {
    document["output"] = WordOf(choices->first, kOutputTypes);
    document["tableOfContents"] = choices->second;
  }
  DocumentFieldsJson(*static_cast<const CQLTDocFormat*>(doc.GetFormat()), document);
  if (!choices) document["tree"] = TreeJson(doc.GetTree(), "document.tree");
  j["document"] = std::move(document);

  Json sections = Json::array();
  for (int i = 1; i < tmpl.GetCount(); ++i) {
    const CQLTTemplateItem& item = *tmpl.GetItem(i);
    Json section = Json::object();
    section["id"] = IdJson(item.GetID());
    SectionFieldsJson(*static_cast<const CQLTRepFormat*>(item.GetFormat()), section);
    // Sections are counted from 0 in the form, so item i is sections[i - 1], the name TreeJson
    // puts in its message.
    section["tree"] = TreeJson(item.GetTree(), "sections[" + std::to_string(i - 1) + "].tree");
    sections.push_back(std::move(section));
  }
  j["sections"] = std::move(sections);
  return j;
}

}  // namespace template_json
