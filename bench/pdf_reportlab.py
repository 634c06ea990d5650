"""The cattle-purchases report written by ReportLab: the same rows, columns, header, page numbers and
totals on A4, from the stand-in database folder, in the same fonts (embedded). The query is the
report's, written for SQLite (parameters ?1 start, ?2 end, ?3 company, ?4 rancher).

    pdf_reportlab.py <database folder> <pdf file> <query>
"""
import glob
import os
import sqlite3
import sys
from datetime import datetime

from reportlab.lib.pagesizes import A4
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

# heading, left (mm from the margin), width, right-aligned
COLUMNS = [
    ("O.C.", 0.53, 6.70, False), ("Nota", 8.47, 6.88, True),
    ("Data Compra", 16.75, 13.76, False), ("Data Abate", 31.36, 11.38, False),
    ("Pecuarista", 43.70, 10.58, True), ("Razão Social", 55.24, 35.67, False),
    ("CPF/CNPJ", 92.09, 18.79, False), ("Propriedade Rural", 111.83, 27.79, False),
    ("Cidade", 140.22, 25.24, False), ("UF", 166.06, 3.18, False),
    ("Cabeças", 170.67, 8.73, True), ("Valor Total Nota", 180.44, 16.31, True),
]
PER_PAGE = 83
MARGIN = 6.35


def digits(s):
    return "".join(c for c in (s or "") if c.isdigit())


def mask(s, width, pattern):
    d = digits(s)
    if not d or len(d) > width:
        return d
    d = d.rjust(width, "0")
    out, k = [], 0
    for p in pattern:
        if p == "9":
            out.append(d[k])
            k += 1
        else:
            out.append(p)
    return "".join(out)


def money(v):
    s = "{:,.2f}".format(abs(v)).replace(",", "X").replace(".", ",").replace("X", ".")
    return "-" + s if v < 0 else s


def number(v):
    if v is None:
        return ""
    if float(v).is_integer():
        return str(int(v))
    return repr(float(v)).replace(".", ",")


def date(s):
    # stored as "yyyy-mm-dd[ hh:mm:ss]"; a date at midnight prints alone
    if not s:
        return ""
    day = s[8:10] + "/" + s[5:7] + "/" + s[0:4]
    time = s[11:19]
    return day if not time or time == "00:00:00" else day + " " + time


def cells(r):
    return [number(r[0]), number(r[1]), date(r[2]), date(r[3]), number(r[4]), r[5] or "", r[6] or "",
            r[7] or "", r[8] or "", r[9] or "", number(r[10]), money(r[11]) if r[11] is not None else ""]


def main(folder, out, query):
    db = sqlite3.connect(":memory:")
    for f in sorted(glob.glob(os.path.join(folder, "*.db"))):
        schema = os.path.splitext(os.path.basename(f))[0].upper()
        db.execute("ATTACH DATABASE ? AS " + schema, (f,))
        db.execute("PRAGMA %s.cache_size = -65536" % schema)  # the page cache the engine's driver gives each
    db.create_function("ZEPRA__SO_NUMERO", 1, digits)
    db.create_function("ZEPRA__FORMATA_CNPJ", 1, lambda s: mask(s, 14, "99.999.999/9999-99"))
    db.create_function("ZEPRA__FORMATA_CPF", 1, lambda s: mask(s, 11, "999.999.999-99"))
    company = db.execute("SELECT codigo_empresa, razao_social FROM ZEPRA_FIS.EMPRESA ORDER BY codigo_empresa").fetchone()
    company_text = "%02d - %s" % (company[0], company[1])
    rows = db.execute(query, ("2024-01-01 00:00:00", "2024-03-31 23:59:59", company[0], 0))

    fonts = "/usr/share/fonts/truetype"
    pdfmetrics.registerFont(TTFont("Sans", fonts + "/liberation/LiberationSans-Regular.ttf"))
    pdfmetrics.registerFont(TTFont("Sans-Bold", fonts + "/liberation/LiberationSans-Bold.ttf"))
    pdfmetrics.registerFont(TTFont("Sans-Italic", fonts + "/liberation/LiberationSans-Italic.ttf"))
    pdfmetrics.registerFont(TTFont("Verdana", fonts + "/dejavu/DejaVuSans.ttf"))

    c = canvas.Canvas(out, pagesize=A4)
    height = A4[1]
    emission = datetime.now().strftime("%d/%m/%Y %H:%M").replace(" 0", " ")

    current = [None]

    def text(x, y, w, s, right, font, size):
        if current[0] != (font, size):
            c.setFont(font, size)
            current[0] = (font, size)
        base = height - (y * mm) - size * 0.905
        if right:
            c.drawRightString((x + w) * mm, base, s)
        else:
            c.drawString(x * mm, base, s)

    state = {"page": 0, "on": 0}

    def header():
        text(66.35, 10.35, 136, "Relação Compra Gado por Período", True, "Sans-Bold", 16)
        c.setLineWidth(0.75)
        c.line(MARGIN * mm, height - 24.61 * mm, 203 * mm, height - 24.61 * mm)
        text(11.35, 25.93, 18.3, "Empresa:", True, "Sans-Italic", 7)
        text(11.35, 29.63, 18.3, "Período:", True, "Sans-Italic", 7)
        text(11.35, 33.34, 18.3, "Pecuarista:", True, "Sans-Italic", 7)
        text(30.96, 25.93, 150, company_text, False, "Sans", 7)
        text(30.96, 29.63, 150, "01/01/2024 a 31/03/2024", False, "Sans", 7)
        text(30.96, 33.34, 150, "<Todos>", False, "Sans", 7)
        text(192.88, 33.6, 10.5, "ABT027", False, "Sans-Bold", 8)
        for h, left, w, right in COLUMNS:
            text(MARGIN + left, 38.15, w, h, right, "Sans-Bold", 6)

    def footer():
        text(MARGIN, 286.4, 60, "VELTRANA Software", False, "Verdana", 9)
        text(85.73, 286.4, 40, "ZEPRA", False, "Sans", 9)
        text(127, 286.2, 16, "Emissão:", False, "Sans", 10)
        text(142.85, 286.2, 40, emission, False, "Sans", 10)
        text(189.51, 286.2, 10, "Pag.:", False, "Sans", 10)
        text(196.35, 286.2, 7, str(state["page"]), True, "Sans", 10)

    def new_page():
        if state["page"]:
            footer()
            c.showPage()
            current[0] = None
        state["page"] += 1
        state["on"] = 0
        header()

    heads = value = 0.0
    for r in rows:
        if state["page"] == 0 or state["on"] == PER_PAGE:
            new_page()
        y = 42.07 + state["on"] * 2.91
        for (h, left, w, right), s in zip(COLUMNS, cells(r)):
            text(MARGIN + left, y, w, s, right, "Sans", 6)
        heads += r[10] or 0
        value += r[11] or 0
        state["on"] += 1
    body, summary = 297 - 6.35 - 5.03 - 42.07, 13.23
    if state["page"] == 0 or state["on"] * 2.91 + summary > body:
        new_page()
    y = 42.07 + state["on"] * 2.91 + 1.2
    text(MARGIN, y - 0.2, 20, "TOTAL", False, "Sans-Bold", 7)
    text(167.02, y, 18.73, number(heads), True, "Sans", 6)
    text(182.79, y, 20.31, money(value), True, "Sans", 6)
    footer()
    c.save()
    return state["page"]


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    print(main(sys.argv[1], sys.argv[2], sys.argv[3]))
