// The two pictures every HTML site carries: the built-in logo of the index page and the small
// picture of the link cells that lead to linked tables. Both are drawn in html_pictures.cpp as
// text pixel maps.
#pragma once

#include "quillet/win_types.h"

// The built-in logo: 150 x 85 pixels, full colour.
const QLTImage& HtmlLogoPicture();
// The link picture: 26 x 13 pixels, drawn with colours of the 16-colour palette.
const QLTImage& HtmlLinkPicture();
