#!/usr/bin/env python3
"""Writes the SVG artwork of the results window.

Buttons, view tabs, arrows and the phase marks share their shapes and differ
in colour per state, so they are generated from one description each. Run
from the repository root after changing a shape:
    python3 resources/tools/make_results_artwork.py
The SVG files are committed; the build renders them like every other SVG.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_page_artwork import BLUE, GREY, GREY_LIGHT, write  # noqa: E402


def action_button(fill, stroke):
    return '  <rect x="0.5" y="0.5" width="116" height="31" rx="4" fill="%s" stroke="%s"/>\n' % (fill, stroke)


# View tabs, 95 x 37: the text is the button's own, so the picture is the
# tab alone, marked underneath while selected.
TABS = ('tree', 'type', 'deleted')


def tab(icon, selected):
    bg, border = ('#ffffff', BLUE) if selected else ('#e1e1e1', '#e1e1e1')
    body = '  <rect x="0" y="0" width="95" height="37" fill="%s"/>\n' % bg
    if selected:
        body += '  <rect x="0" y="34" width="95" height="3" fill="%s"/>\n' % border
    return body


def arrow(direction, colour):
    d = 'M15 6 L9 12 L15 18' if direction == 'back' else 'M9 6 L15 12 L9 18'
    return ('  <circle cx="12" cy="12" r="11" fill="#ffffff" stroke="%s" stroke-width="1.2"/>\n'
            '  <path d="%s" fill="none" stroke="%s" stroke-width="2" stroke-linecap="round" '
            'stroke-linejoin="round"/>\n' % (colour, d, colour))


# Phase marks, 17 x 17, in the colours of the progress graphs.
PHASES = {
    'orange': '#ff6000', 'green': '#23c768', 'pink': '#f15f74', 'aqua': '#00ffd2', 'yellow': '#f7d842',
    'blue': '#608ae8',
}


def click_to_preview(text):
    body = ('  <rect x="0.5" y="0.5" width="259" height="139" rx="6" fill="#fafbfc" stroke="#d5d9df" '
            'stroke-dasharray="4 3"/>\n'
            '  <g transform="translate(110 22)"><path d="M6 0 H30 L40 10 V50 H6 Z" fill="#ffffff" stroke="%s" '
            'stroke-width="2" stroke-linejoin="round"/><path d="M30 0 V10 H40" fill="none" stroke="%s" '
            'stroke-width="2"/><circle cx="20" cy="30" r="7" fill="none" stroke="%s" stroke-width="2.2"/>'
            '<path d="M25 35 L31 41" stroke="%s" stroke-width="2.6" stroke-linecap="round"/></g>\n'
            % (GREY, GREY, BLUE, BLUE))
    if text:
        body += ('  <text x="130" y="105" text-anchor="middle" font-family="Noto Sans, DejaVu Sans, sans-serif" '
                 'font-size="12" fill="%s">%s</text>\n' % (GREY, text))
    return body


def main():
    write('RecoverPage/recover_button.svg', 117, 32, action_button('#23a55a', '#1b8548'))
    write('RecoverPage/stop_button.svg', 117, 32, action_button('#e0504a', '#b93c37'))
    write('RecoverPage/stop_button_disabled.svg', 117, 32, action_button('#e6b3b1', '#d49c9a'))
    for icon in TABS:
        write('RecoverPage/tab_%s.svg' % icon, 95, 37, tab(icon, False))
        write('RecoverPage/tab_%s_selected.svg' % icon, 95, 37, tab(icon, True))
    for direction in ('back', 'forward'):
        write('RecoverPage/page_%s.svg' % direction, 24, 24, arrow(direction, BLUE))
        write('RecoverPage/page_%s_disabled.svg' % direction, 24, 24, arrow(direction, GREY_LIGHT))
    write('RecoverPage/search_boundary.svg', 150, 21,
          '  <rect x="0.5" y="0.5" width="149" height="20" rx="3" fill="#ffffff" stroke="#b9c0ca"/>\n')
    write('RecoverPage/deep_scan_find.svg', 20, 20,
          '  <circle cx="8.5" cy="8.5" r="5.5" fill="none" stroke="%s" stroke-width="2"/>\n'
          '  <path d="M12.5 12.5 L17.5 17.5" stroke="%s" stroke-width="2.6" stroke-linecap="round"/>\n'
          '  <path d="M6 8.5 H11 M8.5 6 V11" stroke="%s" stroke-width="1.4"/>\n' % (BLUE, BLUE, BLUE))
    write('RecoverPage/item_stop.svg', 12, 12,
          '  <rect x="0.5" y="0.5" width="11" height="11" rx="2" fill="#e0504a"/>\n'
          '  <rect x="3.5" y="3.5" width="5" height="5" fill="#ffffff"/>\n')
    write('RecoverPage/pre_scan.svg', 17, 17,
          '  <circle cx="8.5" cy="8.5" r="6.5" fill="none" stroke="#dde2e8" stroke-width="2.4"/>\n'
          '  <path d="M8.5 2 A6.5 6.5 0 0 1 15 8.5" fill="none" stroke="%s" stroke-width="2.4" '
          'stroke-linecap="round"/>\n' % BLUE)
    write('Resources/dark_tool_bar_strip.svg', 40, 40,
          '  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3d4550"/>'
          '<stop offset="1" stop-color="#2c323a"/></linearGradient></defs>\n'
          '  <rect width="40" height="40" fill="url(#g)"/>\n')
    write('Resources/header_arrow_down.svg', 9, 6, '  <path d="M0.5 0.5 H8.5 L4.5 5.5 Z" fill="%s"/>\n' % GREY)
    write('Resources/header_arrow_up.svg', 9, 6, '  <path d="M0.5 5.5 H8.5 L4.5 0.5 Z" fill="%s"/>\n' % GREY)
    for name, colour in PHASES.items():
        write('Resources/phase_%s.svg' % name, 17, 17,
              '  <circle cx="8.5" cy="8.5" r="6.5" fill="%s"/>\n' % colour)
    write('WithText/click_to_preview.svg', 260, 140, click_to_preview(''))
    write('WithText/click_to_preview_en.svg', 260, 140, click_to_preview('Select a file to preview it'))
    write('WithText/click_to_preview_de.svg', 260, 140,
          click_to_preview('W\u00e4hlen Sie eine Datei f\u00fcr die Vorschau'))
    write('WithText/loading.svg', 16, 16,
          '  <circle cx="8" cy="8" r="6" fill="none" stroke="#dde2e8" stroke-width="2.2"/>\n'
          '  <path d="M8 2 A6 6 0 0 1 14 8" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round"/>\n'
          % BLUE)


if __name__ == '__main__':
    main()
