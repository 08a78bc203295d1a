#include "quillet/host/template_use.h"

#include "quillet/host/object_image_list.h"
#include "quillet/template/template.h"

void FinishTemplateUse() {
  // The links to the editor windows are forgotten first, once the editor exists.
  CQLTTemplate::Instance().Clear();
  CQLTObjectImageList::Instance().Empty();
}
