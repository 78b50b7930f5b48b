# Sourced by the update scripts after update_endpoint.sh: packages that must never be installed, or
# that hide the program among other entries, made from a working program. Each writes files/NAME.
#   package_needing_a_missing_library SRC NAME   SRC asking the loader for a library no machine has
#   package_opening_a_missing_library SRC NAME SONAME
#                                                SRC opening SONAME, one it loads only when first
#                                                needed, under a name no machine has
#   package_of_another_machine SRC NAME          SRC with the header of an aarch64 program
#   package_the_kernel_refuses SRC NAME          SRC marked as an object file, not a program
#   package_with_a_link NAME                     an archive whose entry "tasklark" is a link to /bin/sh
#   package_with_a_text_first SRC NAME           an archive: a text "docs/tasklark", then SRC
need_tools perl readelf zip

package_needing_a_missing_library() {
  local needed gone
  needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(lib[^]]*\)\].*/\1/p' | head -1)
  gone=lix${needed#lib} # as long as the name it takes the place of
  NEEDED=$needed GONE=$gone perl -0777 -pe 's/\Q$ENV{NEEDED}\E\x00/$ENV{GONE}\x00/' "$1" >"$out/files/$2"
  readelf -d "$out/files/$2" | grep -qF "[$gone]" ||
    { echo "FAIL: could not make $2 ask for $gone"; exit 1; }
  chmod 755 "$out/files/$2"
}

# The libraries SRC opens itself when first needed: their names are texts in it, not loader entries.
libraries_opened_later() { grep -aoE 'lib(curl|zip)[a-z-]*\.so\.[0-9]+' "$1" | sort -u; }
package_opening_a_missing_library() {
  local gone=lix${3#lib}
  (($(grep -aoF "$3" "$1" | wc -l) == 1)) || { echo "FAIL: $1 does not name $3 once"; exit 1; }
  NEEDED=$3 GONE=$gone perl -0777 -pe 's/\Q$ENV{NEEDED}\E\x00/$ENV{GONE}\x00/' "$1" >"$out/files/$2"
  grep -qaF "$gone" "$out/files/$2" || { echo "FAIL: could not make $2 open $gone"; exit 1; }
  chmod 755 "$out/files/$2"
}

# Two bytes of the ELF header at an offset, little-endian.
patch_header() { # src name offset bytes
  cp "$1" "$out/files/$2"
  printf "$4" | dd of="$out/files/$2" bs=1 seek="$3" conv=notrunc status=none
}
package_of_another_machine() { patch_header "$1" "$2" 18 '\xb7\x00'; }  # e_machine: EM_AARCH64
package_the_kernel_refuses() { patch_header "$1" "$2" 16 '\x01\x00'; }  # e_type: ET_REL

package_with_a_link() {
  local dir=$out/zip-$1
  mkdir -p "$dir" && ln -sf /bin/sh "$dir/tasklark"
  (cd "$dir" && zip -q -y "$out/files/$1" tasklark)
}

package_with_a_text_first() {
  local dir=$out/zip-$2
  mkdir -p "$dir/docs" && echo "tasklark(1): the to-do list in the notification area" >"$dir/docs/tasklark"
  cp "$1" "$dir/tasklark"
  (cd "$dir" && zip -q "$out/files/$2" docs/tasklark tasklark)
}
