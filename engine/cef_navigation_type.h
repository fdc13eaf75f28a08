#pragma once

// Why a browser navigates, as reported before the navigation starts.

enum class CefNavigationType {
  LinkClicked,
  FormSubmitted,
  BackForward,
  Reload,
  FormResubmitted,
  Other,
};
