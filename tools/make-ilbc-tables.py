#!/usr/bin/python3
"""Writes the iLBC tables the codec uses as constexpr arrays, read from the
plain-data table files (default ../shared/data/ilbc beside the checkout). The
files' own header lines stay out of the output; each array's comment says what
the table is.

  tools/make-ilbc-tables.py [--data DIR] > webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h
  tools/make-ilbc-tables.py [--data DIR] --check webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h
      exits 1 when the committed header differs from a fresh one, 77 (skip)
      when the data files are not present
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import table_generator  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DATA = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "data", "ilbc"))

# (file, C++ name, element type, comment); every data row of an integer file
# becomes one entry (one value a row) or one row of a 2-D array.
TABLES = [
    ("hpi_zero_coefsTbl.q12.txt", "kIlbcHpInZero", "int16_t", "Input high-pass filter numerator, Q12."),
    ("hpi_pole_coefsTbl.q12.txt", "kIlbcHpInPole", "int16_t",
     "Input high-pass filter feedback (-a1, -a2), Q12."),
    ("hpo_zero_coefsTbl.q12.txt", "kIlbcHpOutZero", "int16_t", "Output high-pass filter numerator, Q12."),
    ("hpo_pole_coefsTbl.q12.txt", "kIlbcHpOutPole", "int16_t",
     "Output high-pass filter feedback (-a1, -a2), Q12."),
    ("lpFilt_coefsTbl.q12.txt", "kIlbcLowPassDown2", "int16_t",
     "Low-pass filter of the enhancer's down-sampling by 2, Q12."),
    ("state_sq3Tbl.q13.txt", "kIlbcStateLevels", "int16_t", "The 8 start-state quantiser levels, Q13."),
    ("cbfiltersTbl.q12.txt", "kIlbcCbFilter", "int16_t", "The codebook memory's 8-tap filter, Q12."),
    ("gain_sq5Tbl.q14.txt", "kIlbcGainStage1", "int16_t", "First-stage codebook gains, Q14."),
    ("gain_sq4Tbl.q14.txt", "kIlbcGainStage2", "int16_t", "Second-stage codebook gains, Q14."),
    ("gain_sq3Tbl.q14.txt", "kIlbcGainStage3", "int16_t", "Third-stage codebook gains, Q14."),
    ("polyphaserTbl.q12.txt", "kIlbcPolyphase", "int16_t",
     "Up-sampling by 4: the filter of each quarter-sample phase, Q12."),
    ("dim_lsfCbTbl.txt", "kIlbcLsfSplitDim", "int16_t", "LSF coefficients per split of the vector quantiser."),
    ("size_lsfCbTbl.txt", "kIlbcLsfSplitSize", "int16_t", "Vectors per split of the LSF quantiser."),
    ("lsfmeanTbl.q13.txt", "kIlbcLsfMean", "int16_t", "The LSF mean vector, the first previous LSFs; Q13."),
    ("lsfCbTbl_split1.q13.txt", "kIlbcLsfCbSplit1", "int16_t", "LSF codebook, first split (absolute LSFs), Q13."),
    ("lsfCbTbl_split2.q13.txt", "kIlbcLsfCbSplit2", "int16_t", "LSF codebook, second split, Q13."),
    ("lsfCbTbl_split3.q13.txt", "kIlbcLsfCbSplit3", "int16_t", "LSF codebook, third split, Q13."),
    ("lsf_weightTbl_20ms.q14.txt", "kIlbcLsfWeight20Ms", "int16_t",
     "Weight of the previous LSFs per subframe, 20 ms frames, Q14."),
    ("lsf_weightTbl_30ms.q14.txt", "kIlbcLsfWeight30Ms", "int16_t",
     "Weight of the previous LSFs per subframe, 30 ms frames, Q14."),
    ("lpc_winTbl.q15.txt", "kIlbcLpcWindow", "int16_t", "Symmetric 240-sample LPC analysis window, Q15."),
    ("lpc_asymwinTbl.q15.txt", "kIlbcLpcAsymWindow", "int16_t",
     "Asymmetric 240-sample LPC analysis window of the frame's last set, Q15."),
    ("chirp_syntdenum.q15.txt", "kIlbcChirpSynthesis", "int16_t",
     "Bandwidth expansion 0.9025^k of the synthesis filters, Q15."),
    ("chirp_weightdenum.q15.txt", "kIlbcChirpWeighting", "int16_t",
     "Bandwidth expansion 0.4222^k of the perceptual weighting filters, Q15."),
    ("ssqEn_win.q11.txt", "kIlbcStartEnergyWeight", "int16_t",
     "Weights of the subframe-pair energies in the start-state search, Q11."),
    ("memLfTbl.txt", "kIlbcCbMemoryLength", "int16_t", "Codebook memory of each further subframe, samples."),
    ("stMemLTbl.txt", "kIlbcStartCbMemoryLength", "int16_t",
     "Codebook memory of the start block's remainder, samples."),
]

# Integer tables this script derives from a float table by a rule: (file, C++
# name, element type, comment, rule of the row's last value, or of the value
# in the column given as a sixth entry).
DERIVED = [
    ("state_frgqTbl.txt", "kIlbcStateScaleQ16", "int32_t",
     "Start-state scale of each idxForMax: the largest sample 10^q over the quantiser's\n"
     "// largest level 4.5, halved for the codec's half-scale residual; Q16.",
     lambda q: round(10.0 ** q / 9.0 * 65536)),
    ("lpc_lagwinTbl.txt", "kIlbcLagWindowQ30", "int32_t",
     "Lag window of the autocorrelation (with the white-noise correction of lag 0), Q30.",
     lambda w: round(w * (1 << 30))),
    ("cb_aug_weights.txt", "kIlbcAugmentWeightQ15", "int16_t",
     "Augmented codebook vectors: weight of the sample one lag back across the 5-sample ramp, Q15.",
     lambda w: round(w * 32768), 0),
    ("pssq_weight.txt", "kIlbcEnhancerWeightQ15", "int16_t",
     "Enhancer: the weight of the segments 3, 2, 1 periods before and 1, 2, 3 after the block, Q15.",
     lambda w: round(w * 32768)),
]

# Decision levels between neighbouring entries of a float table, by a rule:
# (file, C++ name, element type, comment, rule of two neighbours).
THRESHOLDS = [
    ("state_frgqTbl.txt", "kIlbcStateMaxThresholdQ2", "int32_t",
     "Start-state scale choice: the largest half-scale sample magnitude, Q2, above which\n"
     "// idxForMax i + 1 is nearer than i in the logarithmic domain: 10^((q_i + q_i+1) / 2) / 2.",
     lambda a, b: round(10.0 ** ((a + b) / 2) / 2 * 4)),
]

# Named scalars of the text constants file: (row name, C++ name, comment).
SCALARS = [
    ("CB_MAXGAIN", "kIlbcCbMaxGain", "Largest codebook gain magnitude, Q14."),
    ("gain_scale_floor", "kIlbcGainScaleFloor", "Smallest gain dequantisation scale, Q14."),
    ("enh_b", "kIlbcEnhancerErrorLimit", "Enhancer: the mean replaces a block within this error, Q14."),
]

# Parameters of the bit stream, in the order the bit allocation names them.
FIELDS = {"lsf_index": 0, "startIdx": 1, "state_first": 2, "idxForMax": 3, "state": 4,
          "cb_index": 5, "gain_index": 6, "empty_frame_indicator": 7}


def rows_of(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            rows.append(line.split())
    return rows


def bit_allocation(data):
    """The frame's parameters in packing order: field, index, then for 20 ms
    and for 30 ms the bits of classes 1, 2 and 3 (0 where the mode lacks it)."""
    out = []
    for row in rows_of(os.path.join(data, "bit_allocation_3_8.txt")):
        part = row[9]
        field, _, index = part.partition("[")
        index = int(index.rstrip("]")) if index else 0
        classes = [0 if v == "NA" else int(v) for v in row[3:9]]
        for mode, bits, split in (("20", row[1], classes[0:3]), ("30", row[2], classes[3:6])):
            if (0 if bits == "NA" else int(bits)) != sum(split):
                raise SystemExit("bit allocation %s: %s ms classes do not sum" % (row[0], mode))
        out.append([FIELDS[field], index] + classes)
    return out


def array_1d(name, ctype, comment, values):
    lines = ["// " + comment, "constexpr %s %s[%d] = {" % (ctype, name, len(values))]
    for i in range(0, len(values), 8):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + 8]) + ",")
    return lines + ["};", ""]


def render(data):
    out = ["// Made by tools/make-ilbc-tables.py from the plain-data iLBC tables; do not edit.",
           "#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_TABLES_H_",
           "#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_TABLES_H_",
           "",
           "#include <stdint.h>",
           ""]
    for fname, name, ctype, comment in TABLES:
        rows = [[int(v) for v in row] for row in rows_of(os.path.join(data, fname))]
        out.append("// " + comment)
        if len(rows[0]) == 1:
            out.append("constexpr %s %s[%d] = {" % (ctype, name, len(rows)))
            values = [str(r[0]) for r in rows]
            for i in range(0, len(values), 12):
                out.append("    " + ", ".join(values[i:i + 12]) + ",")
        else:
            out.append("constexpr %s %s[%d][%d] = {" % (ctype, name, len(rows), len(rows[0])))
            for row in rows:
                out.append("    {" + ", ".join(str(v) for v in row) + "},")
        out.append("};")
        out.append("")
    for fname, name, ctype, comment, rule, *column in DERIVED:
        column = column[0] if column else -1
        values = [rule(float(row[column])) for row in rows_of(os.path.join(data, fname))]
        out += array_1d(name, ctype, comment, values)
    for fname, name, ctype, comment, rule in THRESHOLDS:
        q = [float(row[0]) for row in rows_of(os.path.join(data, fname))]
        out += array_1d(name, ctype, comment, [rule(q[i], q[i + 1]) for i in range(len(q) - 1)])
    scalars = {row[0]: row[4] for row in rows_of(os.path.join(data, "text_scalars.txt"))}
    for key, name, comment in SCALARS:
        out.append("// " + comment)
        out.append("constexpr int16_t %s = %s;" % (name, scalars[key]))
    out.append("")
    alloc = bit_allocation(data)
    out.append("// The frame's parameters in packing order: field (0 LSF index, 1 start block, 2 start")
    out.append("// state first, 3 scale index, 4 start-state sample, 5 codebook index, 6 gain index, 7")
    out.append("// empty-frame bit), its index, then the bits in classes 1, 2, 3 for 20 ms and for 30 ms.")
    out.append("constexpr uint8_t kIlbcBitAllocation[%d][8] = {" % len(alloc))
    for row in alloc:
        out.append("    {" + ", ".join(str(v) for v in row) + "},")
    out.append("};")
    out += ["", "#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_TABLES_H_", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(table_generator.run(render, "iLBC", "KIV_ILBC_DATA", DEFAULT_DATA))
