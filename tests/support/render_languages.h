#pragma once
// The languages every window is rendered and checked in: English, and each
// language the program has a translation for.
#include "widgets/language.h"

namespace testutil {

inline constexpr ui::Language kRenderLanguages[] = {ui::Language::English, ui::Language::German,
                                                    ui::Language::French,  ui::Language::Italian,
                                                    ui::Language::Spanish, ui::Language::Japanese,
                                                    ui::Language::Chinese};

} // namespace testutil
