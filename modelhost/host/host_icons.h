// The pictures the reference host gives the editor's tree of available sections: one for its
// categories and one for each kind of object type (table, view, index, trigger, diagram, sequence,
// function, anything else), drawn here at 16 x 15 pixels. They belong to the host and live as
// long as the process.
#pragma once

#include "modelhost/core/model.h"
#include "quillet/host_interface.h"

namespace modelhost {

enum class IconKind { kCategory, kTable, kView, kIndex, kTrigger, kDiagram, kSequence, kFunction, kObject };

// The kind of a type's picture: a picture type is a diagram; otherwise its name decides (ASCII
// case aside): "Table", "View" or "Materialized View", "Index", "Trigger", "Sequence",
// "Function" or "Procedure"; any other type is an object.
IconKind IconKindOf(const ObjectType& type);

// As an icon: transparent around the drawing.
HICON HostIcon(IconKind kind);
// As a bitmap: the masking colour (magenta) around the drawing.
HBITMAP* HostBitmap(IconKind kind);

}  // namespace modelhost
