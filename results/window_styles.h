// The look of the results window: the style sheets of its picture buttons,
// slider, trees and header, the pictures of its labels, fonts and palette
// colours, applied to the parts that own the widgets once they are built.
// GUI thread only.
#pragma once

#include <QString>

namespace results {

class PreviewPane;
class ResultPanes;
class ScanBottomBar;
class ScanProgressPanel;
class WindowFrame;

// The parts of the window whose widgets get the look.
struct StyledParts {
    ResultPanes& panes;
    ScanBottomBar& bottomBar;
    ScanProgressPanel& progressPanel;
    PreviewPane& previewPane;
    WindowFrame& frame;
};

// Every picture comes from the image set of the screen scale; at a scale
// that matches no set, picture style sheets stay empty and labels get no
// picture (the widgets keep their plain look).
void applyWindowStyles(const StyledParts& parts);

// The language folder of pictures with text: "DE", "FR", "IT", "ES", "JA",
// "CH" (Chinese) or "EN", by the first language flag set.
QString pictureLanguageFolder();

} // namespace results
