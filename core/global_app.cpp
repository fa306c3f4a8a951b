/*
 * Builds the one process-wide application object, puts its state into start-up condition and
 * generates the style sheets for its scroll bars. The first call to the accessor runs the
 * constructor, which resets the listed members, reads the product settings, then attaches the RAID
 * reader and stores both sheets in the UI group. Later calls return that same object, so its
 * groups are shared by every caller. The destructor releases only the file data buffer; pages and
 * engines are not destroyed here.
 */
#include "core/global_app.h"

#include "core/raid_reader.h"
#include "platform/settings_store.h"

#include <cstdlib>

GlobalApp::GlobalApp() : QObject(nullptr)
{
    // This call sets neither the RAID reader nor the style sheets, so they are filled in
    // afterwards and a repeated reset would leave them as they are.
    InitDefaults();
    raidReader = &DefaultRaidReader();
    ui.ScrollBarStyleSheet = BuildScrollBarStyleSheet(false);
    ui.FlatScrollBarStyleSheet = BuildScrollBarStyleSheet(true);
}

GlobalApp::~GlobalApp()
{
    FreeFileDataBuffer();
}

// Resets only the members named here. Others, such as the found-file counters, rely on their
// in-class initialisers, so a second call would not restore a completely fresh state.
void GlobalApp::InitDefaults()
{
    // Clears the page pointers and engine slots without deleting what they pointed to. The typed
    // engine views survive because their assignment operator does nothing: they keep pointing at
    // this object's slots, not at those of the temporary.
    pages = PagePointers{};
    store.RecoveryExtensionList.clear();
    // Drops this object's reference only; the store lives on while another shared owner holds it.
    store.FoundEntries.reset();
    store.SaveFilterList.clear();
    // Both buffer pointers are forgotten here, not freed, so a buffer still held must be released
    // before the reset.
    SharedRunBuffer = nullptr;
    FileDataBuffer = nullptr;
    drives.OpticalSource = 0;
    scan.SaveScanState = 0;
    scan.DocumentPreviewBusy = 0;
    scan.EngineStarted = 0;
    scan.ScanInProgress = 0;
    ui.SaveLanguageToSettings = 0;
    scan.QuickScanFlag = 0;
    scan.DeepScanFlag = 0;
    scan.ScanInfoPending = 0;
    saving.FilterMode = 0;
    ui.HiddenPageFlags = {};
    drives.RegionSelected = 0;
    ui.LabServiceEnabled = 0;
    ui.CompanyLogoEnabled = 0;
    ui.GraphMode = 2;
    ui.ShowPartialPreviewNotice = 1;

    // Indexes 0 to 2 are the marked-status texts of the tree, type and deleted views; the found
    // summaries at 3 to 5 are not touched.
    ui.ViewTexts[0] = QLatin1String("");
    ui.ViewTexts[1] = QLatin1String("");
    ui.ViewTexts[2] = QLatin1String("");

    ui.DpiScale = 1.0f;
    ui.ToolBarAnimStep = 0.04f;
    drives.LostPartitionDisk = -1;
    ui.HomeToolBarAnimStep = 0.05f;
    drives.ImagingDisk = -1;
    ui.ToolBarAnimIntervalMs = 15;
    raid.RaidSourceActive = 0;

    // The product "key" is the product settings file (system values with the
    // user's overrides).
    platform::SettingsStore& settings = platform::settings();
    // Both key members receive the same system file path.
    product.ProductRegistryKey = settings.paths().productSystemFile;
    product.ProductRegistryKeyWow64 = settings.paths().productSystemFile;
    product.InstallPath = settings.productValue(QStringLiteral("Path")).toString();

    saving.ZipOutput = 0;
    saving.RecoverFromContextMenu = 0;
    saving.DeletedFilesFilter = 1;
    saving.ZipSingleArchive = 0;

    // The settings decide these two flags, replacing the zeros assigned earlier.
    ui.LabServiceEnabled = platform::settingAsBool(settings.productValue(QStringLiteral("LabService"))) ? 1 : 0;
    ui.CompanyLogoEnabled = platform::settingAsBool(settings.productValue(QStringLiteral("CompanyLogo"))) ? 1 : 0;
}

void GlobalApp::FreeFileDataBuffer()
{
    if (!FileDataBuffer)
        return;
    // The buffer comes from malloc, so it must go back through free, not delete. Nulling the
    // pointer afterwards lets the destructor call this again without a double free.
    std::free(FileDataBuffer);
    FileDataBuffer = nullptr;
}

GlobalApp& GlobalAppInstance()
{
    // Initialisation of a local static is thread-safe and happens once; the destructor runs at
    // normal program exit.
    static GlobalApp instance;
    return instance;
}

QString BuildScrollBarStyleSheet(bool flat)
{
    const QString dir = flat ? QStringLiteral(":/images/Resources/Flatscrollbar/")
                             : QStringLiteral(":/images/Resources/ScrollBar/");
    const auto img = [&](const char* name) { return QStringLiteral("url(%1%2)").arg(dir, QLatin1String(name)); };
    // Picks the size for the requested style: px(16, 12) gives "16px" for the normal sheet and
    // "12px" for the flat one.
    const auto px = [&](int normal, int flatValue) { return QStringLiteral("%1px").arg(flat ? flatValue : normal); };

    QString s;
    // The slices 4 0 4 0 keep the top and bottom four image pixels as end caps and stretch the
    // middle. The outer margin leaves room for the line buttons, so it must match their height
    // below: 16 pixels normally, 4 when flat.
    s += QStringLiteral("QScrollBar:vertical { border-image: %1 4 0 4 0 stretch stretch; width: %2; margin: %3; "
                        "padding-top: -5px;padding-bottom: -5px; border-width: 4px 0px 4px 0px; }\n")
             .arg(img("scrollbar_bg.png"), px(16, 12),
                  flat ? QStringLiteral("4px 0 4px 0") : QStringLiteral("16px 0 16px 0"));
    s += QStringLiteral("QScrollBar::handle:vertical { border-image: %1 4 0 4 0 stretch stretch; "
                        "border-width: 4px 0px 4px 0px; min-height: 16px; }\n")
             .arg(img("scrollbar_body.png"));
    s += QStringLiteral("QScrollBar::handle:vertical:hover { border-image: %1 4 0 4 0 stretch stretch; "
                        "border-width: 4px 0px 4px 0px; }\n")
             .arg(img("scrollbar_body_hover.png"));
    // A pressed handle is usually hovered too, and among equally specific rules the last one wins,
    // so this rule has to follow the hover rule.
    s += QStringLiteral("QScrollBar::handle:vertical:pressed { border-image: %1 4 0 4 0 stretch stretch; "
                        "border-width: 4px 0px 4px 0px; }\n")
             .arg(img("scrollbar_body_pressed.png"));
    // The top button is Qt's sub-line and the bottom one its add-line.
    for (const char* pos : {"top", "bottom"}) {
        s += QStringLiteral("QScrollBar::%1:vertical { border: 0px; background: none; height: %2; "
                            "subcontrol-position: %3; subcontrol-origin: margin; }\n")
                 .arg(QLatin1String(qstrcmp(pos, "top") == 0 ? "sub-line" : "add-line"), px(16, 4),
                      QLatin1String(pos));
    }
    for (const char* arrow : {"up", "down"}) {
        for (const char* state : {"", ":hover", ":pressed"}) {
            // Skips the colon to form the file suffix: "up" with ":hover" gives
            // scrollbar_upArrow_hover.png, while the empty state gives scrollbar_upArrow.png.
            const QString file = QStringLiteral("scrollbar_%1Arrow%2.png")
                                     .arg(QLatin1String(arrow),
                                          *state ? QStringLiteral("_") + QLatin1String(state + 1) : QString());
            s += QStringLiteral("QScrollBar::%1-arrow:vertical%2 { background-image: url(%3%4); "
                                "background-repeat: no-repeat; width: %5; height: %6; }\n")
                     .arg(QLatin1String(arrow), QLatin1String(state), dir, file, px(16, 12), px(16, 4));
        }
    }
    s += QStringLiteral("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }\n");

    // Mirrors the vertical rules with the axes swapped: the six-pixel caps sit left and right, and
    // the margin reserves the button width.
    s += QStringLiteral("QScrollBar:horizontal { border-image: %1 0 6 0 6 stretch stretch; height: %2; margin: %3; "
                        "padding-left: -6px; padding-right: -6px; border-width: 0px 6px 0px 6px; }\n")
             .arg(img("scrollbar_h_bg.png"), px(16, 12),
                  flat ? QStringLiteral("0 4px 0 4px") : QStringLiteral("0 16px 0 16px"));
    s += QStringLiteral("QScrollBar::handle:horizontal { border-image: %1 0 6 0 6 stretch stretch; "
                        "border-width: 0px 6px 0px 6px; min-width: 16px; }\n")
             .arg(img("scrollbar_h_body.png"));
    s += QStringLiteral("QScrollBar::handle:horizontal:hover { border-image: %1 0 6 0 6 stretch stretch; "
                        "border-width: 0px 6px 0px 6px; }\n")
             .arg(img("scrollbar_h_body_hover.png"));
    s += QStringLiteral("QScrollBar::handle:horizontal:pressed { border-image: %1 0 6 0 6 stretch stretch; "
                        "border-width: 0px 6px 0px 6px; }\n")
             .arg(img("scrollbar_h_body_pressed.png"));
    for (const char* pos : {"left", "right"}) {
        s += QStringLiteral("QScrollBar::%1:horizontal { border: 0px; background: none; width: %2; "
                            "subcontrol-position: %3; subcontrol-origin: margin; }\n")
                 .arg(QLatin1String(qstrcmp(pos, "left") == 0 ? "sub-line" : "add-line"), px(16, 4),
                      QLatin1String(pos));
    }
    for (const char* arrow : {"left", "right"}) {
        for (const char* state : {"", ":hover", ":pressed"}) {
            const QString file = QStringLiteral("scrollbar_h_%1Arrow%2.png")
                                     .arg(QLatin1String(arrow),
                                          *state ? QStringLiteral("_") + QLatin1String(state + 1) : QString());
            // Width and height trade places compared with the vertical arrows, so a flat arrow is
            // 4 pixels wide and 12 high.
            s += QStringLiteral("QScrollBar::%1-arrow:horizontal%2 { background-image: url(%3%4); "
                                "background-repeat: no-repeat; width: %5; height: %6; }\n")
                     .arg(QLatin1String(arrow), QLatin1String(state), dir, file, px(16, 4), px(16, 12));
        }
    }
    if (!flat)
        s += QStringLiteral("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }\n");
    return s;
}
