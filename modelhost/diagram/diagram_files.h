// The image files of diagrams: JPEG or PNG files written into a folder's "images" subfolder under
// names made only of [a-z0-9-], never replacing a file that is there.
#pragma once

#include <string>

#include "modelhost/diagram/diagram_graph.h"

namespace modelhost {

// The JPEG bytes of an image of cairo's ARGB32 pixels (premultiplied 0xAARRGGBB words, rows stride
// bytes apart; transparent parts on white). False when the JPEG cannot be made.
bool JpegOfPixels(const unsigned char* data, int width, int height, int stride, std::string& jpeg);

// The part of a file name that comes from a picture's name: letters and digits of ASCII in lower
// case, every other run of characters one '-', at most 40 characters; "diagram" when nothing is
// left.
std::string FileNamePart(const std::string& name);

// Writes bytes as folder + "/images/diagram-<n>-<FileNamePart(name)>.jpeg" (".png" for a PNG
// image), creating the images folder when missing; n is nNext, or the next free number when that
// file exists (it is never replaced, and nothing is written through a symbolic link). Afterwards
// nNext is one past the number used. Returns the bare file name. Throws CFileException naming the
// file and the system's reason when the folder or the file cannot be made or written, and when
// folder is empty (which would put the images at the root of the file system).
std::string WriteImageFile(const std::string& folder, const std::string& name, DiagramImage format,
                           const std::string& bytes, int& nNext);

}  // namespace modelhost
