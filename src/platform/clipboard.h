#pragma once

// The system clipboard, read only, and its chain of viewer windows. Every
// change of the desktop's clipboard reaches the head of the chain as one
// WM_DRAWCLIPBOARD; each viewer passes it on to the window it got back from
// SetClipboardViewer.

#include "platform/types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DSPTEXT = 0x0081;

// Puts `hWnd` at the head of the chain and sends it one WM_DRAWCLIPBOARD
// before returning; returns the former head (0 if none).
HWND SetClipboardViewer(HWND hWnd);
// Takes `remove` out of the chain, `next` being the window that followed it.
BOOL ChangeClipboardChain(HWND remove, HWND next);
HWND GetClipboardViewer();

BOOL IsClipboardFormatAvailable(UINT format);
// FALSE when another window has the clipboard open.
BOOL OpenClipboard(HWND hWnd);
// The clipboard's text as NUL-terminated bytes (UTF-8), cut at its first
// NUL; 0 when the clipboard is not open or holds no such data.
HGLOBAL GetClipboardData(UINT format);
// FALSE when the clipboard was not open.
BOOL CloseClipboard();

void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
