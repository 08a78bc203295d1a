// Marking a section's columns on the host's property tree, and checking the pictures it drew.
#pragma once

#include "quillet/host_interface.h"
#include "quillet/template/query_info.h"

class CQLTErrorsDlg;

// Marks on the host's property tree exactly the properties the template's query tree uses.
void SelectProperties(const CQueryNode* pNode, CQLTModelObjectProperty* pMop);
// Records one error line per picture the host could not draw; TRUE when any picture exists.
BOOL CheckPictures(const QLTPictureList* pPictures, CQLTErrorsDlg& errors, int nSection);
