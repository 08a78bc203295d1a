#include "quillet/host/template_use.h"

#include "quillet/host/object_image_list.h"

void FinishTemplateUse() {
  // The editor windows and the template document join this sequence when they exist.
  CQLTObjectImageList::Instance().Empty();
}
