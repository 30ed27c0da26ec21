# Writes OUTPUT, a C++ file holding files as byte arrays, so the program
# carries them without reading anything at run time.
#
#   cmake -DOUTPUT=out.inc "-DFILES=kName1=path1;kName2=path2" -P EmbedFiles.cmake
cmake_minimum_required(VERSION 3.21)

set(text "// Generated from the files named below; do not edit.\n")
foreach(entry IN LISTS FILES)
    string(FIND "${entry}" "=" split)
    string(SUBSTRING "${entry}" 0 ${split} name)
    math(EXPR start "${split} + 1")
    string(SUBSTRING "${entry}" ${start} -1 path)
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" length)
    set(rows "")
    set(offset 0)
    while(offset LESS length)
        string(SUBSTRING "${hex}" ${offset} 32 row)
        string(REGEX REPLACE "(..)" "0x\\1, " row "${row}")
        string(STRIP "${row}" row)
        string(APPEND rows "    ${row}\n")
        math(EXPR offset "${offset} + 32")
    endwhile()
    get_filename_component(file_name "${path}" NAME)
    string(APPEND text "\n// ${file_name}\nstatic const unsigned char ${name}[] = {\n${rows}};\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
# Unchanged output keeps its time stamp, so nothing is rebuilt for nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
