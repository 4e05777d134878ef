// The panel's start values and its three ready-made conversions, as texts:
// the panel keeps texts and shows them exactly as written ("-0.1" stays
// "-0.1"); they become numbers only when published.
#pragma once

struct ColourSpacePanelTexts {
    const char* matrix[9];
    const char* offset[3];
    const char* label[3];
};

// Identity matrix, no offsets, labels "red", "green", "blue".
extern const ColourSpacePanelTexts kColourStartValues;
// Start values of the three disabled input fields.
extern const char* const kColourInputNames[3];
// Y'UV of ITU-R BT.601 at three decimals, chroma offset by 128.
extern const ColourSpacePanelTexts kColourPresetYuv;
// Linear sRGB to CIE XYZ inverse coefficients; note the lower-case "y" label.
extern const ColourSpacePanelTexts kColourPresetCieXyz;
// Nine -1 coefficients and no offsets; the labels name the HSV components.
extern const ColourSpacePanelTexts kColourPresetHsv;
