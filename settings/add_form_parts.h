// What the two forms of the Add tab share beyond the window kit: the choice
// of a form's layout table by language and their labels.
#pragma once

#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/screen_setup.h"

#include <QLabel>

namespace addform {

// A form's seven layout tables, one per language.
template <typename Table> struct LanguageTables {
    const Table& english;
    const Table& german;
    const Table& french;
    const Table& italian;
    const Table& spanish;
    const Table& chinese;
    const Table& japanese;

    // The table of the language the windows lay themselves out for.
    const Table& current() const
    {
        switch (ui::tableLanguage()) {
        case ui::Language::German:
            return german;
        case ui::Language::French:
            return french;
        case ui::Language::Italian:
            return italian;
        case ui::Language::Spanish:
            return spanish;
        case ui::Language::Chinese:
            return chinese;
        case ui::Language::Japanese:
            return japanese;
        case ui::Language::English:
            break;
        }
        return english;
    }
};

// A label of a form: "Segoe UI" of `points`, near-black text.
inline QLabel* makeLabel(QWidget* form, const char* name, int points)
{
    auto* l = new QLabel(form);
    l->setObjectName(QLatin1String(name));
    l->setFont(ui::uiFont(QStringLiteral("Segoe UI"), points));
    ui::setTextColours(l, QColor(1, 1, 1));
    return l;
}

} // namespace addform
