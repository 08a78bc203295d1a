// Symbol visibility: the library is built with hidden symbols; what a host may use is marked here.
#pragma once

#define QLT_EXPORT __attribute__((visibility("default")))
