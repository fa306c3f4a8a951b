#!/usr/bin/env python3
"""Writes the SVG artwork of the page frame and the home page.

The pictures share their shapes and differ in colour per state (normal,
hover, checked or pressed, disabled), so they are generated from one
description each. Run from the repository root after changing a shape:
    python3 resources/tools/make_page_artwork.py
The SVG files are committed; the build renders them like every other SVG.
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'svg')

BLUE = '#1f6fd1'
BLUE_LIGHT = '#e8f1fc'
GREEN = '#23c768'
GREY = '#5b6675'
GREY_LIGHT = '#b9c0ca'


def write(path, w, h, body):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w') as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
                'preserveAspectRatio="none">\n%s</svg>\n' % (w, h, w, h, body))


# Category icons, drawn in a 36 x 36 box; `c` is the stroke colour, `a` the accent.
ICONS = {
    'all_data': lambda c, a: (
        '<rect x="4" y="8" width="28" height="22" rx="3" fill="none" stroke="%s" stroke-width="2.2"/>'
        '<path d="M4 13 H32" stroke="%s" stroke-width="2.2"/>'
        '<rect x="9" y="17" width="8" height="8" rx="1.5" fill="%s"/>'
        '<rect x="19" y="17" width="8" height="8" rx="1.5" fill="%s" fill-opacity="0.55"/>' % (c, c, a, a)),
    'documents': lambda c, a: (
        '<path d="M9 3 H23 L30 10 V33 H9 Z" fill="none" stroke="%s" stroke-width="2.2" stroke-linejoin="round"/>'
        '<path d="M23 3 V10 H30" fill="none" stroke="%s" stroke-width="2.2" stroke-linejoin="round"/>'
        '<path d="M13 16 H26 M13 21 H26 M13 26 H22" stroke="%s" stroke-width="2" stroke-linecap="round"/>' % (c, c, a)),
    'folders': lambda c, a: (
        '<path d="M3 9 Q3 6 6 6 H14 L17 9 H30 Q33 9 33 12 V28 Q33 31 30 31 H6 Q3 31 3 28 Z" fill="none" '
        'stroke="%s" stroke-width="2.2" stroke-linejoin="round"/>'
        '<path d="M3 14 H33" stroke="%s" stroke-width="2.2"/>'
        '<rect x="9" y="19" width="18" height="7" rx="2" fill="%s" fill-opacity="0.7"/>' % (c, c, a)),
    'emails': lambda c, a: (
        '<rect x="3" y="8" width="30" height="21" rx="3" fill="none" stroke="%s" stroke-width="2.2"/>'
        '<path d="M4 10 L18 21 L32 10" fill="none" stroke="%s" stroke-width="2.2" stroke-linejoin="round"/>'
        '<circle cx="30" cy="9" r="4.5" fill="%s"/>' % (c, c, a)),
    'photos': lambda c, a: (
        '<rect x="3" y="6" width="30" height="24" rx="3" fill="none" stroke="%s" stroke-width="2.2"/>'
        '<path d="M5 27 L14 17 L20 23 L24 19 L31 27" fill="none" stroke="%s" stroke-width="2.2" '
        'stroke-linejoin="round"/>'
        '<circle cx="24" cy="12.5" r="3" fill="%s"/>' % (c, c, a)),
    'audio': lambda c, a: (
        '<path d="M14 27 V8 L30 4 V23" fill="none" stroke="%s" stroke-width="2.2" stroke-linejoin="round"/>'
        '<ellipse cx="10" cy="27" rx="4.5" ry="3.6" fill="%s"/>'
        '<ellipse cx="26" cy="23" rx="4.5" ry="3.6" fill="%s"/>' % (c, a, a)),
    'videos': lambda c, a: (
        '<rect x="3" y="8" width="22" height="20" rx="3" fill="none" stroke="%s" stroke-width="2.2"/>'
        '<path d="M25 15 L33 10 V26 L25 21 Z" fill="none" stroke="%s" stroke-width="2.2" stroke-linejoin="round"/>'
        '<path d="M11 13 L18 18 L11 23 Z" fill="%s"/>' % (c, c, a)),
}

# Tile states: background, border, icon colour, accent, check mark.
TILE_STATES = {
    'normal': ('#ffffff', '#c9ced6', GREY, BLUE, False),
    'hover': ('#f5f9ff', '#6ea5e8', BLUE, BLUE, False),
    'checked': (BLUE_LIGHT, BLUE, BLUE, GREEN, True),
}


def tile(icon, state):
    bg, border, c, a, check = TILE_STATES[state]
    body = '  <rect x="0.5" y="0.5" width="258" height="57" rx="4" fill="%s" stroke="%s"/>\n' % (bg, border)
    body += '  <g transform="translate(22 11)">%s</g>\n' % ICONS[icon](c, a)
    body += '  <path d="M72 12 V46" stroke="#dde2e8"/>\n'
    if check:
        body += ('  <circle cx="243" cy="15" r="8" fill="%s"/>\n'
                 '  <path d="M239 15 L242 18 L247.5 12.5" fill="none" stroke="#ffffff" stroke-width="2" '
                 'stroke-linecap="round" stroke-linejoin="round"/>\n' % BLUE)
    else:
        body += '  <circle cx="243" cy="15" r="7.5" fill="#ffffff" stroke="%s"/>\n' % border
    return body


# Tool icons in a 20 x 20 box; `c` is the colour.
TOOLS = {
    'menu': lambda c: '<path d="M4 6 H16 M4 10 H16 M4 14 H16" stroke="%s" stroke-width="2" stroke-linecap="round"/>' % c,
    'settings': lambda c: (
        '<circle cx="10" cy="10" r="6.6" fill="none" stroke="%s" stroke-width="3.2" stroke-dasharray="2.6 2.58"/>'
        '<circle cx="10" cy="10" r="4.9" fill="none" stroke="%s" stroke-width="1.8"/>'
        '<circle cx="10" cy="10" r="1.7" fill="%s"/>' % (c, c, c)),
    'about': lambda c: (
        '<circle cx="10" cy="10" r="7.5" fill="none" stroke="%s" stroke-width="1.8"/>'
        '<path d="M10 9 V14.5" stroke="%s" stroke-width="2" stroke-linecap="round"/>'
        '<circle cx="10" cy="6" r="1.2" fill="%s"/>' % (c, c, c)),
    'help': lambda c: (
        '<circle cx="10" cy="10" r="7.5" fill="none" stroke="%s" stroke-width="1.8"/>'
        '<path d="M7.6 7.8 Q7.6 5.3 10 5.3 Q12.5 5.3 12.5 7.6 Q12.5 9.2 10.8 10 Q10 10.5 10 11.8" fill="none" '
        'stroke="%s" stroke-width="1.8" stroke-linecap="round"/>'
        '<circle cx="10" cy="14.6" r="1.2" fill="%s"/>' % (c, c, c)),
    'resume': lambda c: (
        '<path d="M15.5 6.5 A6.5 6.5 0 1 0 16.5 11" fill="none" stroke="%s" stroke-width="1.9" stroke-linecap="round"/>'
        '<path d="M12.5 5.5 L16.5 5.5 L16.5 1.5" fill="none" stroke="%s" stroke-width="1.9" stroke-linecap="round" '
        'stroke-linejoin="round"/>'
        '<path d="M8.5 7.5 L12.5 10 L8.5 12.5 Z" fill="%s"/>' % (c, c, c)),
    'lab': lambda c: (
        '<path d="M7.5 2.5 H12.5 M8.5 2.5 V8 L3.5 16 Q3 17.5 4.5 17.5 H15.5 Q17 17.5 16.5 16 L11.5 8 V2.5" '
        'fill="none" stroke="%s" stroke-width="1.7" stroke-linejoin="round"/>'
        '<path d="M6 13 H14 L15.5 16 H4.5 Z" fill="%s"/>' % (c, c)),
    'back': lambda c: (
        '<path d="M11.5 4.5 L6 10 L11.5 15.5" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round" '
        'stroke-linejoin="round"/>' % c),
    'home': lambda c: (
        '<path d="M3 10 L10 3.5 L17 10" fill="none" stroke="%s" stroke-width="1.9" stroke-linecap="round" '
        'stroke-linejoin="round"/><path d="M5.5 8.5 V16.5 H14.5 V8.5" fill="none" stroke="%s" stroke-width="1.8" '
        'stroke-linejoin="round"/><rect x="8.5" y="11.5" width="3" height="5" fill="%s"/>' % (c, c, c)),
    'save_scan': lambda c: (
        '<path d="M3 3 H14 L17 6 V17 H3 Z" fill="none" stroke="%s" stroke-width="1.7" stroke-linejoin="round"/>'
        '<rect x="6" y="3" width="7" height="5" fill="%s"/><rect x="6" y="11" width="8" height="6" fill="none" '
        'stroke="%s" stroke-width="1.5"/>' % (c, c, c)),
    'load_scan': lambda c: (
        '<path d="M2.5 6 Q2.5 4 4.5 4 H8 L10 6 H15.5 Q17.5 6 17.5 8 V15 Q17.5 17 15.5 17 H4.5 Q2.5 17 2.5 15 Z" '
        'fill="none" stroke="%s" stroke-width="1.7" stroke-linejoin="round"/>'
        '<path d="M10 15 V9.5 M7.5 12 L10 9.5 L12.5 12" fill="none" stroke="%s" stroke-width="1.7" '
        'stroke-linecap="round" stroke-linejoin="round"/>' % (c, c)),
}
TOOL_COLOURS = {'normal': GREY, 'hover': BLUE, 'disable': GREY_LIGHT}
# The states each tool picture is needed in.
TOOL_STATES_USED = {
    'menu': ('normal', 'hover'), 'settings': ('normal', 'hover', 'disable'), 'about': ('normal', 'hover', 'disable'),
    'help': ('normal', 'hover', 'disable'), 'resume': ('normal', 'hover', 'disable'), 'lab': ('normal', 'hover'),
    'back': ('normal', 'hover', 'disable'), 'home': ('normal', 'hover', 'disable'),
    'save_scan': ('hover', 'disable'), 'load_scan': ('hover', 'disable'),
}


def tool(name, state):
    return '  %s\n' % TOOLS[name](TOOL_COLOURS[state])


# Title-bar buttons, 45 x 29: background and glyph colour per state.
TITLE_STATES = {'normal': ('#ffffff', '#3a3f47'), 'hover': ('#e7eaef', '#1b1f25'), 'pressed': ('#d3d8e0', '#1b1f25')}
CLOSE_STATES = {'normal': ('#ffffff', '#3a3f47'), 'hover': ('#e81123', '#ffffff'), 'pressed': ('#f1707a', '#ffffff')}
TITLE_GLYPHS = {
    'minimize': lambda c: '<path d="M17.5 15 H27.5" stroke="%s" stroke-width="1.2"/>' % c,
    'maximize': lambda c: '<rect x="17.5" y="9.5" width="10" height="10" fill="none" stroke="%s" stroke-width="1.2"/>' % c,
    'close': lambda c: '<path d="M17.5 9.5 L27.5 19.5 M27.5 9.5 L17.5 19.5" stroke="%s" stroke-width="1.2"/>' % c,
}


def title_button(glyph, state):
    bg, c = (CLOSE_STATES if glyph == 'close' else TITLE_STATES)[state]
    return '  <rect width="45" height="29" fill="%s"/>\n  %s\n' % (bg, TITLE_GLYPHS[glyph](c))


def main():
    for icon in ICONS:
        for state in TILE_STATES:
            write('Home/tile_%s_%s.svg' % (icon, state), 259, 58, tile(icon, state))
    for name in TOOLS:
        for state in TOOL_STATES_USED[name]:
            write('Resources/tool_%s_%s.svg' % (name, state), 20, 20, tool(name, state))
    for glyph in TITLE_GLYPHS:
        for state in TITLE_STATES:
            write('Resources/title_%s_%s.svg' % (glyph, state), 45, 29, title_button(glyph, state))
    write('Resources/tool_bar_strip.svg', 40, 40,
          '  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#f7f8fa"/>'
          '<stop offset="1" stop-color="#e9ecf0"/></linearGradient></defs>\n'
          '  <rect width="40" height="40" fill="url(#g)"/>\n  <path d="M0 39.5 H40" stroke="#d5d9df"/>\n')
    write('Resources/menu_separator.svg', 2, 27,
          '  <rect x="0" y="0" width="1" height="27" fill="#c9ced6"/>\n'
          '  <rect x="1" y="0" width="1" height="27" fill="#ffffff"/>\n')
    for state, fill, stroke in (('enabled', BLUE, '#185aab'), ('disabled', '#b7c3d3', '#a4b0c0')):
        write('Resources/next_button_%s.svg' % state, 117, 32,
              '  <rect x="0.5" y="0.5" width="116" height="31" rx="4" fill="%s" stroke="%s"/>\n' % (fill, stroke))
    write('Services/company_logo.svg', 72, 26,
          '  <rect x="0.5" y="0.5" width="71" height="25" rx="3" fill="#ffffff" stroke="#c9ced6"/>\n'
          '  <rect x="6" y="6" width="14" height="14" rx="3" fill="%s"/>\n'
          '  <path d="M26 10 H64 M26 16 H54" stroke="%s" stroke-width="3" stroke-linecap="round"/>\n' % (BLUE, GREY))


if __name__ == '__main__':
    main()
