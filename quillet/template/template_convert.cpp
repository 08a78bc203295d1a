// Opening a report the host keeps in an older form: its conversion library turns the file into
// host property trees, and each becomes a section of the template.
#include <dlfcn.h>

#include <exception>
#include <memory>

#include "quillet/foreign_report.h"
#include "quillet/host/model_host.h"
#include "quillet/resources/string_ids.h"
#include "quillet/template/foreign_types.h"
#include "quillet/template/format.h"
#include "quillet/template/template.h"
#include "quillet/template/template_file.h"

namespace {

constexpr const char* kEntryPoint = "GetAlienReportsAsMOP";
constexpr const char* kHostHook = "QLTSetConversionHost";

struct SUnloadLibrary {
  void operator()(void* pHandle) const { ::dlclose(pHandle); }
};
using LibraryPtr = std::unique_ptr<void, SUnloadLibrary>;

// What dlopen or dlsym last said, for the message.
CString LoaderError() {
  const char* psz = ::dlerror();
  return psz ? CString(psz) : CString();
}

// The returned array and its entries, each given back exactly once: an entry's identifier and
// tree through Release, the entry and the array through their virtual destructors, which run the
// library's own code (so this must go before the library is unloaded).
class CReturnedReports {
 public:
  explicit CReturnedReports(CQLTForeignReportArray* pArray) : m_pArray(pArray) {}
  ~CReturnedReports() {
    if (!m_pArray) return;
    for (std::int32_t i = 0; i < Count(); ++i) Discard(i);
    delete m_pArray;
  }
  CReturnedReports(const CReturnedReports&) = delete;
  CReturnedReports& operator=(const CReturnedReports&) = delete;

  std::int32_t Count() const { return m_pArray && m_pArray->m_pData ? m_pArray->m_nSize : 0; }
  CQLTForeignReport* Entry(std::int32_t i) const { return m_pArray->m_pData[i]; }
  void Discard(std::int32_t i) {
    CQLTForeignReport*& pEntry = m_pArray->m_pData[i];
    if (!pEntry) return;
    CQLTForeignReport* pTaken = pEntry;
    pEntry = nullptr;
    if (ID_OBJECT* pID = pTaken->m_pObjectType) {
      pTaken->m_pObjectType = nullptr;
      pID->Release();
    }
    if (CQLTModelObjectProperty* pMop = pTaken->m_pMop) {
      pTaken->m_pMop = nullptr;
      pMop->Release();
    }
    delete pTaken;
  }

 private:
  CQLTForeignReportArray* m_pArray;
};

// Takes the items appended after a given count out again unless the conversion completes, so a
// failure leaves the template as it was.
class CAppendedItems {
 public:
  explicit CAppendedItems(CQLTTemplate& tmpl)
      : m_tmpl(tmpl), m_nCount(tmpl.GetCount()), m_bSaved(tmpl.IsSaved()) {}
  ~CAppendedItems() {
    if (m_bKept) return;
    while (m_tmpl.GetCount() > m_nCount) {
      delete m_tmpl.m_arrItems.back();
      m_tmpl.m_arrItems.pop_back();
    }
    m_tmpl.SetSaved(m_bSaved);
  }
  CAppendedItems(const CAppendedItems&) = delete;
  CAppendedItems& operator=(const CAppendedItems&) = delete;
  void Keep() { m_bKept = true; }

 private:
  CQLTTemplate& m_tmpl;
  int m_nCount;
  BOOL m_bSaved;
  bool m_bKept = false;
};

}  // namespace

BOOL CQLTTemplate::ConvertForeignReport() {
  CString strLibrary;
  if (!FindConversionLibrary(m_strExtension, strLibrary)) return FALSE;

  // Only a library named by its full path is loaded: a bare name would go through the loader's
  // search path, and a relative one through the current folder, either of which others can plant
  // a library in.
  if (strLibrary.empty() || strLibrary.front() != '/') {
    ShowMessage(IDS_CANNOT_LOAD_CONVERSION, strLibrary + ": not an absolute path");
    return FALSE;
  }
  ::dlerror();
  LibraryPtr pLibrary(::dlopen(strLibrary.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!pLibrary) {
    ShowMessage(IDS_CANNOT_LOAD_CONVERSION, LoaderError());
    return FALSE;
  }
  ::dlerror();
  auto pConvert = reinterpret_cast<QLTGetAlienReportsAsMOPFunc>(::dlsym(pLibrary.get(), kEntryPoint));
  if (!pConvert) {
    ShowMessage(IDS_NO_CONVERSION_ENTRY, strLibrary);
    return FALSE;
  }
  if (auto pSetHost = reinterpret_cast<QLTSetConversionHostFunc>(::dlsym(pLibrary.get(), kHostHook)))
    pSetHost(CQLTModelHost::Instance().GetInterface());

  const CString strPath = ReportFolderPath(m_strTitle + "." + m_strExtension);
  CQLTForeignReportArray* pArray = nullptr;
  try {
    pArray = pConvert(strPath);
  } catch (...) {
    // A library that throws has converted nothing; nothing it made reached us.
    return FALSE;
  }
  // Declared after the library: given back before it is unloaded.
  CReturnedReports reports(pArray);
  if (reports.Count() <= 0) return FALSE;

  try {
    CAppendedItems appended(*this);
    AddDocument();
    for (std::int32_t i = 0; i < reports.Count(); ++i) {
      CQLTForeignReport* pEntry = reports.Entry(i);
      if (pEntry && pEntry->m_pObjectType) {
        std::unique_ptr<CQLTFormat> pFormat(new CQLTRepFormat(pEntry->m_strName));
        std::unique_ptr<CQueryTree> pTree(BuildQueryTree(pEntry->m_pMop));
        AppendItem(new CQLTTemplateItem(pEntry->m_pObjectType, pTree.release(), pFormat.release()));
        // The editor's layout list takes each added item here once the editor exists.
      }
      reports.Discard(i);
    }
    appended.Keep();
  } catch (const std::exception& e) {
    ShowMessage(IDS_NOT_OPENED, strPath + ": " + e.what());
    return FALSE;
  }
  m_bSaved = 0;
  return TRUE;
}
