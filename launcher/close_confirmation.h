#pragma once

// Closing the launcher while downloads run: the player is asked first, in a dialog of the
// launcher's own, because closing ends them unfinished.

#include "platform/platform.h"

// Command of the dialog's button that closes all the same; the other button is IDCANCEL.
constexpr std::uint16_t IDC_CLOSE_ANYWAY = 1001;

// True when the launcher may close now: no download runs, or the player chose to close in the
// dialog shown over `owner`. False when the player chose to keep downloading (the button, Escape,
// the dialog's close), or when the dialog could not be shown, so no download is lost to a close
// the player did not confirm. Main thread.
bool ConfirmCloseWhileDownloading(platform::Window owner);

// The dialog's procedure: the close button ends the dialog with IDC_CLOSE_ANYWAY, the other
// answers with IDCANCEL.
platform::LRESULT CloseConfirmationProc(platform::Window dialog, std::uint32_t message,
                                        platform::WPARAM wParam, platform::LPARAM lParam);
