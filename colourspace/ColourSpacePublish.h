// Writers of the colour-space block. A null block is accepted and ignored, so
// a host whose blackboard could not be opened still builds its graphs; it
// just publishes nothing.
#pragma once
#include "ColourSpaceBlock.h"

// The value of a panel text as the C library's atof reads it in the classic
// locale, limited to decimal numbers: leading white space is skipped, the
// longest prefix of the form [sign] digits [. digits] [exponent] is taken, and
// a text without one gives 0.
double ParseColourNumber(const char* text);

// matrix entries 0..8 from nine texts, then offsets 0..2 from three texts.
void PublishColourMatrix(ColourSpaceBlock* block, const char* const matrixTexts[9],
                         const char* const offsetTexts[3]);
// branch := k, then label := the text, cut to 23 characters so the field
// always ends with its terminating zero.
void AnnounceBranch(ColourSpaceBlock* block, int k, const char* label);
// branch := k.
void ConfirmBranch(ColourSpaceBlock* block, int k);
