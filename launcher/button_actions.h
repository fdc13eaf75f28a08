#pragma once

// What the skin's buttons do when they fire. The window commands are posted, so they take effect
// once the release that fired them has been handled.

// Posts the minimise system command to the main window; the host window it owns hides with it.
void MinimizeLauncher();

// Posts the close system command to the main window, which ends the launcher with exit code 0.
void CloseLauncher();

// Open the game's home page and the payment page with the desktop's default web browser. A page
// that cannot be opened changes nothing in the launcher; the reason is on standard error.
void OpenHomePage();
void OpenPaymentPage();
