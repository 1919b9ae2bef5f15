# SPDX-FileCopyrightText: 2026 the numprompt authors
# SPDX-License-Identifier: MIT
# numprompt_json_string(OUT TEXT): TEXT as a JSON string, quoted and with
# its backslashes, quotes and line feeds escaped, for the JSON files the
# build writes for its scripts (programs.json, packaging.json).
function(numprompt_json_string out text)
	string(REPLACE "\\" "\\\\" text "${text}")
	string(REPLACE "\"" "\\\"" text "${text}")
	string(REPLACE "\n" "\\n" text "${text}")
	set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()
