#pragma once

// The system clipboard, read only, and its chain of viewer windows. Every
// change of the desktop's clipboard reaches the head of the chain as one
// WM_DRAWCLIPBOARD; each viewer passes it on to the window it got back from
// SetClipboardViewer.

#include "platform/types.h"

#include <cstdint>
#include <optional>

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

// Text is offered as CF_TEXT and CF_OEMTEXT alike, pictures as CF_BITMAP;
// no other format is ever available. While a WM_DRAWCLIPBOARD is handled,
// this and GetClipboardData answer for the change it tells of.
BOOL IsClipboardFormatAvailable(UINT format);
// FALSE when another window has the clipboard open.
BOOL OpenClipboard(HWND hWnd);
// A handle to the clipboard's text, for GlobalLock; only CF_TEXT is handed
// out. 0 when the clipboard is not open or holds no text.
HGLOBAL GetClipboardData(UINT format);
// FALSE when the clipboard was not open.
BOOL CloseClipboard();

// The bytes behind GetClipboardData's handle (UTF-8, cut at the text's first
// NUL, NUL-terminated), read only; null for any other handle or once the
// clipboard is closed. They stay valid until CloseClipboard, or until the
// WM_DRAWCLIPBOARD being handled returns.
void* GlobalLock(HGLOBAL memory);
// TRUE for GetClipboardData's handle, FALSE for any other.
BOOL GlobalUnlock(HGLOBAL memory);

// The TextDigest (platform/text_digest.h) of the bytes GlobalLock gives for
// `memory`, taken once as the copy came, so that a reader need not go over a
// long text again for it; none where GlobalLock gives none.
std::optional<std::uint64_t> ClipboardTextDigest(HGLOBAL memory);
