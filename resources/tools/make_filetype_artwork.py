#!/usr/bin/env python3
"""Writes the SVG artwork of the file-type settings pages and prints the
artwork.list lines of the file-type icons.

Every file type of the shipped catalogue has an icon under
":/images/Format/<name>"; the icons are drawn per kind of file (a sheet of
paper with a coloured band and a mark for the kind), never a maker's logo.
Run from the repository root after changing a drawing:
    python3 resources/tools/make_filetype_artwork.py > /tmp/format.list
and put the printed lines into resources/artwork.list. The SVG files are
committed; the build renders them like every other SVG.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_page_artwork import write  # noqa: E402  (same svg/ folder, same file header)


# Marks drawn in the lower part of a 48 x 48 sheet; `c` is the kind's colour.
MARKS = {
    'photo': lambda c: ('<rect x="13" y="22" width="22" height="16" rx="2" fill="none" stroke="%s" stroke-width="2"/>'
                        '<path d="M15 36 L21 29 L25 33 L29 28 L33 36 Z" fill="%s"/>'
                        '<circle cx="19" cy="26.5" r="2" fill="%s"/>' % (c, c, c)),
    'camera': lambda c: ('<rect x="12" y="24" width="24" height="15" rx="2.5" fill="none" stroke="%s" stroke-width="2"/>'
                         '<path d="M18 24 L20 21 H28 L30 24" fill="none" stroke="%s" stroke-width="2"/>'
                         '<circle cx="24" cy="31.5" r="4.5" fill="none" stroke="%s" stroke-width="2"/>' % (c, c, c)),
    'vector': lambda c: ('<path d="M14 38 Q20 18 34 24" fill="none" stroke="%s" stroke-width="2.2"/>'
                         '<rect x="12" y="36" width="5" height="5" fill="%s"/><rect x="32" y="21" width="5" height="5" '
                         'fill="%s"/>' % (c, c, c)),
    'audio': lambda c: ('<path d="M20 37 V23 L33 20 V34" fill="none" stroke="%s" stroke-width="2.2"/>'
                        '<circle cx="17.5" cy="37" r="3.2" fill="%s"/><circle cx="30.5" cy="34" r="3.2" fill="%s"/>'
                        % (c, c, c)),
    'video': lambda c: ('<rect x="12" y="22" width="24" height="17" rx="2" fill="none" stroke="%s" stroke-width="2"/>'
                        '<path d="M21 26 L29 30.5 L21 35 Z" fill="%s"/>' % (c, c)),
    'document': lambda c: ('<path d="M14 23 H34 M14 28 H34 M14 33 H34 M14 38 H27" stroke="%s" stroke-width="2.2" '
                           'stroke-linecap="round"/>' % c),
    'table': lambda c: ('<rect x="13" y="22" width="22" height="17" fill="none" stroke="%s" stroke-width="2"/>'
                        '<path d="M13 28 H35 M13 33.5 H35 M20.5 22 V39 M28 22 V39" stroke="%s" stroke-width="1.6"/>'
                        % (c, c)),
    'archive': lambda c: ('<rect x="14" y="21" width="20" height="18" rx="2" fill="none" stroke="%s" stroke-width="2"/>'
                          '<path d="M24 21 V27 M22 23 H26 M22 27 H26" stroke="%s" stroke-width="1.8"/>'
                          '<rect x="21" y="29" width="6" height="5" rx="1" fill="%s"/>' % (c, c, c)),
    'mail': lambda c: ('<rect x="12" y="23" width="24" height="16" rx="2" fill="none" stroke="%s" stroke-width="2"/>'
                       '<path d="M13 24.5 L24 32 L35 24.5" fill="none" stroke="%s" stroke-width="2"/>' % (c, c)),
    'code': lambda c: ('<path d="M19 24 L13 30.5 L19 37 M29 24 L35 30.5 L29 37 M26 22 L22 39" fill="none" '
                       'stroke="%s" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>' % c),
    'other': lambda c: ('<circle cx="18" cy="31" r="2.4" fill="%s"/><circle cx="24" cy="31" r="2.4" fill="%s"/>'
                        '<circle cx="30" cy="31" r="2.4" fill="%s"/>' % (c, c, c)),
}

COLOURS = {
    'photo': '#2f9e5b', 'camera': '#3c6e47', 'vector': '#c2571a', 'audio': '#8a4fd1', 'video': '#d13f5a',
    'document': '#1f6fd1', 'table': '#15806f', 'archive': '#a3781a', 'mail': '#2b86b8', 'code': '#5b6675',
    'other': '#7d8a99',
}

KINDS = {
    'camera': 'nikon_logo Canon_logo Olympus_logo sony_logo Kodak-Logo fuji_logo Minolta_Logo pentax_logo Sigma '
              'ARW DNG RAW MOS ERF MCD',
    'photo': 'Jpg Tif Bmp Gif Png_Logo XCF PAT PSP PCT img_psd img_PGM img_PPM img_PCX img_MNG img_MSP img_iphoto '
             'img_DCI',
    'vector': 'img_ai img_eps img_Freehand img_CDR img_CPT img_WMF img_WPG img_EMF img_VectorWorks img_DWG img_DRW '
              'img_DS4 img_M3D img_indd img_INDT img_qxp img_PMD img_PostScript img_fla img_CoralPresentation',
    'audio': 'WAV AIFF RPS MIDI AU OGG AAC RFL RNS RA MP3 img_MUS img_iTunes img_CDA img_Ptf img_Encore',
    'video': 'MP4 WMV RealMedia AVI MOV img_MXF MKV MTS DIVX OGM MOI VOB MPEG img_swf img_flv img_ANI img_AVS '
             'img_DVM img_QT img_ANM img_SMJPEG img_FLC',
    'document': 'img_rtf img_doc img_cwk img_pdf img_WPD img_SDW img_WP',
    'table': 'img_WK1 img_WK3 img_WK4 img_MDB img_ACCDB img_DBF img_FileMaker img_qbb img_QDF img_QSD img_tax '
             'img_nbp img_FM3 img_FMT',
    'archive': 'img_zip img_sit img_sitx img_bz2 img_rar img_hqx img_ARJ img_CAB img_7z img_LZA img_RPM img_TAR',
    'mail': 'img_mail img_AppleMail img_PST img_DBX img_EML img_NTF img_LotusNotes img_ics',
    'code': 'img_html img_MHT img_MHTML img_ASPX img_JSP img_PHP img_c img_scpt img_CHM img_HLP',
}

# Every picture name the file-type icon table uses.
NAMES = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'format_icon_names.txt')).read().split()


def kind_of(name):
    for kind, names in KINDS.items():
        if name in names.split():
            return kind
    return 'other'


def sheet(kind):
    c = COLOURS[kind]
    return ('<path d="M9 3 H31 L40 12 V45 H9 Z" fill="#ffffff" stroke="#7d8a99" stroke-width="1.6" '
            'stroke-linejoin="round"/>'
            '<path d="M31 3 V12 H40" fill="#e3e8ee" stroke="#7d8a99" stroke-width="1.6" stroke-linejoin="round"/>'
            '<rect x="9.8" y="13" width="29.4" height="5" fill="%s"/>%s' % (c, MARKS[kind](c)))


def main():
    for kind in MARKS:
        write('Format/%s.svg' % kind, 48, 48, sheet(kind))
    # The File List page: group bars and the open and closed marks.
    groups = {'img_PhotoGroup': 'photo', 'img_DocumentGroup': 'document', 'img_ArchiveGroup': 'archive',
              'img_ApplicationGroup': 'code', 'img_TextMiscGroup': 'other'}
    for name, kind in groups.items():
        c = COLOURS[kind]
        write('Preferences/%s.svg' % name.replace('img_', '').lower(), 410, 31,
              '<rect x="0.5" y="0.5" width="409" height="30" rx="3" fill="#f1f4f8" stroke="#c9d1db"/>'
              '<rect x="1" y="27" width="408" height="3" fill="%s" fill-opacity="0.55"/>'
              '<rect x="392" y="8" width="10" height="15" rx="2" fill="%s" fill-opacity="0.8"/>' % (c, c))
    write('Preferences/file_list_add.svg', 15, 15,
          '<rect x="0.5" y="0.5" width="14" height="14" rx="2" fill="#ffffff" stroke="#7d8a99"/>'
          '<path d="M4 7.5 H11 M7.5 4 V11" stroke="#1f6fd1" stroke-width="1.8"/>')
    write('Preferences/file_list_expand.svg', 15, 15,
          '<rect x="0.5" y="0.5" width="14" height="14" rx="2" fill="#ffffff" stroke="#7d8a99"/>'
          '<path d="M4 7.5 H11" stroke="#1f6fd1" stroke-width="1.8"/>')
    for name in NAMES:
        print('. Format/%s Format/%s.svg 48 48' % (name, kind_of(name[:-4])))


if __name__ == '__main__':
    main()
