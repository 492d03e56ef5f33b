#pragma once

#include <cstdio>

#include <jpeglib.h>

namespace dropshrink {

// Reshapes the tables jpeg_set_quality made, for the eye rather than for the standard's example:
// each luminance AC step drawn part of the way toward the table's geometric mean (the coarse
// steps of fine detail made finer, the fine ones of broad shading coarser), each chroma AC step
// made finer. The DC steps stay, since
// a coarser DC shows as blocks in smooth areas. Every step stays within 1 to 255, as a baseline
// file needs.
void ShapeTables(jpeg_compress_struct& compressor);

}  // namespace dropshrink
