#!/usr/bin/python3
"""Writes the H.264 standard tables the codec uses as constexpr arrays, read
from the plain-data table files (default ../shared/data/h264 beside the
checkout). The files' own header lines stay out of the output; each array's
comment names the standard's table.

  tools/make-h264-tables.py [--data DIR] > codec/common/h264_tables.h
  tools/make-h264-tables.py [--data DIR] --check codec/common/h264_tables.h
      exits 1 when the committed header differs from a fresh one, 77 (skip)
      when the data files are not present
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import table_generator  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DATA = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "data", "h264"))

# (file, C++ name, element type, comment, options); every data row is one
# index of the array's first dimension. Options: "columns", the columns kept
# (default: all but the first, which must be the row's index); "rows", the
# leading rows kept; "keyed", the first column is a key, not an index; "bits",
# a column of code bits written as the code's value (its length is the next
# column).
TABLES = [
    ("norm_adjust_v_4x4.txt", "g_kiNormAdjust4x4Classes", "int16_t",
     "H.264 clause 8.5.9: the matrix v of normAdjust4x4, [qP % 6][class]: 0 both coordinates even,\n"
     "// 1 both odd, 2 otherwise.", {}),
    ("norm_adjust_v_8x8.txt", "g_kiNormAdjust8x8Classes", "int16_t",
     "H.264 clause 8.5.9: the matrix v of normAdjust8x8, [qP % 6][position class 0..5].", {}),
    ("norm_adjust_8x8.txt", "g_kiNormAdjust8x8", "int16_t",
     "H.264 clause 8.5.9: normAdjust8x8(qP % 6, i, j) at [qP % 6][8 * i + j]; the matrix is symmetric,\n"
     "// so the column-major layout of 8x8 coefficient blocks indexes it alike.", {}),
    ("level_limits.txt", "g_kiLevelLimitRows", "int32_t",
     "H.264 Table A-1, levels 1 to 5.2 (1b as level_idc 9): level_idc, MaxMBPS, MaxFS, MaxDpbMbs,\n"
     "// MaxBR, MaxCPB, MaxVmvR minimum and maximum (quarter samples), MinCR, MaxMvsPer2Mb (-1: no limit).",
     {"keyed": True, "rows": 17}),
    ("zigzag_4x4_frame.txt", "g_kuiZigzagScan4x4", "uint8_t",
     "H.264 Table 8-13: raster position (y * 4 + x) of each 4x4 frame zig-zag scan position.",
     {"columns": [3]}),
    ("zigzag_8x8_frame.txt", "g_kuiZigzagScan8x8", "uint8_t",
     "H.264 Table 8-14: raster position (y * 8 + x) of each 8x8 frame zig-zag scan position.",
     {"columns": [3]}),
    ("default_scaling_4x4.txt", "g_kuiDefaultScaling4x4", "uint8_t",
     "H.264 Table 7-3 in zig-zag order: Default_4x4_Intra, Default_4x4_Inter.", {"columns": [2, 3]}),
    ("default_scaling_8x8.txt", "g_kuiDefaultScaling8x8", "uint8_t",
     "H.264 Table 7-4 in zig-zag order: Default_8x8_Intra, Default_8x8_Inter.", {"columns": [2, 3]}),
    ("scaling_list_fallback.txt", "g_kiScalingListFallback", "int8_t",
     "H.264 Table 7-2 per scaling list: fall-back rule A (SPS), rule B (PPS), default list\n"
     "// (-1 the default list, -2 the sequence-level list, k the list of index k; defaults 0 4x4 intra,\n"
     "// 1 4x4 inter, 2 8x8 intra, 3 8x8 inter).", {"columns": [4, 5, 6]}),
    ("sample_aspect_ratio.txt", "g_kuiSampleAspectRatio", "uint16_t",
     "H.264 Table E-1: sar_width, sar_height of aspect_ratio_idc 0..16 (0 0 unspecified).", {}),
    ("deblock_alpha_beta.txt", "g_kuiDeblockAlphaBeta", "uint8_t",
     "H.264 Table 8-16: alpha' (indexA) and beta' (indexB) by index 0..51.", {}),
    ("deblock_tc0.txt", "g_kiDeblockTc0", "int8_t",
     "H.264 Table 8-17: tC0' by indexA 0..51 for bS = 1, 2, 3.", {}),
    ("cabac_trans_idx.txt", "g_kuiCabacTransIdx", "uint8_t",
     "H.264 Table 9-45: transIdxLPS, transIdxMPS by pStateIdx 0..63.", {}),
    ("cabac_range_lps.txt", "g_kuiCabacRangeLps", "uint8_t",
     "H.264 Table 9-44: rangeTabLPS by pStateIdx 0..63 and qCodIRangeIdx 0..3.", {}),
    ("cabac_init_mn.txt", "g_kiCabacInitMn", "int8_t",
     "H.264 Tables 9-12 to 9-33: (m, n) of ctxIdx 0..459 for I slices, then cabac_init_idc 0, 1, 2;\n"
     "// (0, 0) where a set has no values (ctxIdx 276; the P-only contexts in the I set).", {"rows": 460}),
    ("cabac_sig_last_8x8_ctxinc.txt", "g_kuiCabacSigLast8x8CtxInc", "uint8_t",
     "H.264 Table 9-43: significant_coeff_flag ctxIdxInc (frame, field) and\n"
     "// last_significant_coeff_flag ctxIdxInc of 8x8 blocks by scan position 0..62.", {}),
    ("cavlc_coeff_token.txt", "g_kiCavlcCoeffToken", "int16_t",
     "H.264 Table 9-5, one code a row: code value, code length, nC low, nC high, TrailingOnes,\n"
     "// TotalCoeff (nC -1: chroma DC 4:2:0, -2: chroma DC 4:2:2).", {"keyed": True, "bits": 0}),
    ("cavlc_total_zeros_4x4.txt", "g_kuiCavlcTotalZeros4x4", "uint8_t",
     "H.264 Tables 9-7 and 9-8: code value, code length, TotalCoeff (1..15), total_zeros.",
     {"keyed": True, "bits": 0}),
    ("cavlc_total_zeros_chroma_dc.txt", "g_kuiCavlcTotalZerosChromaDc", "uint8_t",
     "H.264 Table 9-9: code value, code length, ChromaArrayType (1 or 2), TotalCoeff, total_zeros.",
     {"keyed": True, "bits": 0}),
    ("cavlc_run_before.txt", "g_kuiCavlcRunBefore", "uint16_t",
     "H.264 Table 9-10: code value, code length, zerosLeft (7: more than 6), run_before.",
     {"keyed": True, "bits": 0}),
    ("cavlc_coded_block_pattern.txt", "g_kiCavlcCodedBlockPattern", "int8_t",
     "H.264 Table 9-4 by codeNum: coded_block_pattern for chroma (intra, inter), then without\n"
     "// chroma (intra, inter; -1 past codeNum 15).", {}),
    ("chroma_qp.txt", "g_kuiChromaQp", "uint8_t", "H.264 Table 8-15: QPc by qPI 0..51.", {}),
    ("norm_adjust_4x4.txt", "g_kuiNormAdjust4x4", "uint16_t",
     "H.264 clause 8.5.9: normAdjust4x4(qP % 6, i, j) at [qP % 6][4 * i + j].", {}),
]


def rows_of(path, bits_column=None):
    rows = []
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            rows.append([v if i == bits_column else int(v) if v.lstrip("-").isdigit() else v
                         for i, v in enumerate(line.split())])
    return rows


def render(data):
    out = ["// Made by tools/make-h264-tables.py from the plain-data H.264 tables; do not edit.",
           "#ifndef CODEC_COMMON_H264_TABLES_H_",
           "#define CODEC_COMMON_H264_TABLES_H_",
           "",
           "#include <stdint.h>",
           "",
           "namespace wels {",
           ""]
    for fname, name, ctype, comment, options in TABLES:
        rows = rows_of(os.path.join(data, fname), options.get("bits"))[:options.get("rows")]
        if not options.get("keyed"):
            for i, row in enumerate(rows):
                if row[0] != i:
                    raise SystemExit("%s: row %d has index %d" % (fname, i, row[0]))
        columns = options.get("columns") or range(0 if options.get("keyed") else 1, len(rows[0]))
        rows = [[row[c] for c in columns] for row in rows]
        if "bits" in options:
            b = options["bits"]
            for row in rows:
                if len(row[b]) != row[b + 1]:
                    raise SystemExit("%s: code %s is not %d bits" % (fname, row[b], row[b + 1]))
                row[b] = int(row[b], 2)
        out.append("// " + comment)
        out.append("constexpr %s %s[%d][%d] = {" % (ctype, name, len(rows), len(rows[0])))
        for row in rows:
            out.append("    {" + ", ".join(str(v) for v in row) + "},")
        out.append("};")
        out.append("")
    out += ["}  // namespace wels", "", "#endif  // CODEC_COMMON_H264_TABLES_H_", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(table_generator.run(render, "H.264", "KIV_H264_DATA", DEFAULT_DATA))
