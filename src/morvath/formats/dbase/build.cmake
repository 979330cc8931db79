# The language-driver bytes of dBASE tables, the standard table of them, are a data file that the
# code pages read from the installation, beside the library's own folder: it is put there in the
# build folder too, so that programs run from it read tables as they would once installed.

set(code_page_data ${CMAKE_CURRENT_LIST_DIR}/dbasecpg.txt)
configure_file(${code_page_data} ${PROJECT_BINARY_DIR}/Resources/locale/CodePage/dbasecpg.txt
               COPYONLY)
install(FILES ${code_page_data} DESTINATION ${CMAKE_INSTALL_LIBDIR}/../Resources/locale/CodePage)
