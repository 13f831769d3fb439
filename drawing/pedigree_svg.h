#pragma once
// The SVG text of one family's drawing: a group per person (its symbol and
// its label as text), per marriage and per sibship line, with data-
// attributes that say what each one is, so that the drawing can be styled,
// searched and checked:
//
//   <g class="person" id="FAMILY:PERSON" data-sex="m|f|u"
//      data-affection="affected|unaffected|unknown" data-x=".." data-y="..">
//      (and data-added="yes", data-proband="yes", data-loop-breaker="yes")
//   <g class="marriage" data-spouses="FAMILY:A FAMILY:B"
//      data-consanguineous="yes|no" data-hang-x=".." data-hang-y="..">
//   <g class="sibship" data-parents="FAMILY:A FAMILY:B"
//      data-children="FAMILY:C FAMILY:D ...">

#include <string>

#include "drawing/pedigree_layout.h"

std::string pedigree_svg(const drawn_family& family, const family_layout& layout);
