"""A narrow column of affiliations beside the body: every line of it is short
against the page's lines, and each affiliation wraps over several lines whose
capitalised place names go on the line above. Each affiliation is one unit of
translation, not one unit per line."""

import json

import zentavolurmix as z

AFFILIATIONS = [
    ["1Shanghai No.9 People's", "Hospital, Shanghai Jiaotong", "University School of Medicine,", "Shanghai, China"],
    ["2Renji Hospital, Shanghai", "Jiaotong University School of", "Medicine, Shanghai, China"],
    ["3Institute of Clinical Nuclear", "Medicine, Shanghai Jiaotong", "University School of Medicine,",
     "Shanghai, China"],
    ["4Department of Cellular", "and Integrative Physiology,", "Indiana University School of",
     "Medicine, Indianapolis, USA"],
]

BODY = (
    "Recent guidelines on iron deficiency anaemia have confirmed the role of the bacterium, but the "
    "relationship still remains controversial in many settings. Searches of the following databases were "
    "undertaken over several decades of records, and changes in haemoglobin and serum ferritin were recorded "
    "for intervention and control groups. The analysis used random effect models and subgroup analyses were "
    "performed to explain the heterogeneity of the results. Eight studies met the inclusion criteria and all "
    "of them were performed in Asia, in areas with a high incidence of the disease. The pooled analysis of the "
    "studies showed that eradication therapy can improve the outcome, since changes in the intervention groups "
    "were higher than in the controls, and the weighted mean difference was small but clear."
).split()


def sidebar_page(path):
    """Body text in 9.5 pt Times from x 175 to 370; beside it, from x 70, the
    affiliations in 7 pt Helvetica, each line under 95 wide, 8 apart."""
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(str(path), pagesize=(595, 793), invariant=1)
    y = 700
    c.setFont("Times-Roman", 9.5)
    line = []
    for word in BODY:
        if line and c.stringWidth(" ".join(line + [word]), "Times-Roman", 9.5) > 195:
            c.drawString(175, y, " ".join(line))
            y -= 11
            line = []
        line.append(word)
    c.drawString(175, y, " ".join(line))
    y = 700
    c.setFont("Helvetica", 7)
    for affiliation in AFFILIATIONS:
        for text in affiliation:
            assert c.stringWidth(text, "Helvetica", 7) < 95
            c.drawString(70, y, text)
            y -= 8
    c.showPage()
    c.save()
    return path


def test_each_affiliation_of_a_narrow_column_is_one_unit(tmp_path, llm_env):
    pdf = sidebar_page(tmp_path / "sidebar.pdf")
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    sources = [" ".join(r["source"].split()) for r in result["translations"]]
    for affiliation in AFFILIATIONS:
        assert " ".join(affiliation) in sources, sources
