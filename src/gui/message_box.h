#pragma once

#include "ui/user_interface.h"

class QWidget;

namespace ardunel {

// Shows a modal message box with the given buttons over `owner` (or centred on the screen when
// there is none) and returns the answer. Any way of ending the box other than pressing OK or Yes
// counts as the refusal its buttons offer.
BoxAnswer ShowMessageBoxOver(QWidget* owner, std::string_view title, std::string_view text,
                             BoxButtons buttons);

} // namespace ardunel
