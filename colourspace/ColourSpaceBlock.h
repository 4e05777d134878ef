// The colour-space parameter record that colourlab publishes at the start of
// the blackboard "GlobalIntercom" for the display filters of its three
// branches. Display filters are built separately, so the layout is fixed to
// the byte: little-endian, 128 bytes, no lock and no sequence counter.
#pragma once
#include <cstddef>
#include <cstdint>

#define COLOURSPACE_BOARD_NAME "GlobalIntercom"
#define COLOURSPACE_BOARD_SIZE 128
#define COLOURSPACE_LABEL_SIZE 24

struct ColourSpaceBlock {
    int32_t branch;                     // branch being set up: 0 until the first, then 1, 2 or 3
    int32_t padding;                    // never written by the host
    double matrix[9];                   // row-major; row i gives output i from R, G, B
    double offset[3];                   // added to output 1, 2, 3
    char label[COLOURSPACE_LABEL_SIZE]; // label of the branch being set up
};

static_assert(sizeof(double) == 8, "the block stores IEEE 754 binary64 values");
static_assert(offsetof(ColourSpaceBlock, branch) == 0);
static_assert(offsetof(ColourSpaceBlock, matrix) == 8);
static_assert(offsetof(ColourSpaceBlock, offset) == 80);
static_assert(offsetof(ColourSpaceBlock, label) == 104);
static_assert(sizeof(ColourSpaceBlock) == COLOURSPACE_BOARD_SIZE);
