#include "quillet/ui/template_use.h"

#include "quillet/ui/object_image_list.h"
#include "quillet/template/template.h"

void FinishTemplateUse() {
  // The links to the editor windows are forgotten first, once the editor exists.
  CQLTTemplate::Instance().Clear();
  CQLTObjectImageList::Instance().Empty();
}
