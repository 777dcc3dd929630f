/* The initialisation exit publishes the package constants before the first clause. */
call check !LARIAT.!DIRSEP, '/'
call check !LARIAT.!PATHSEP, ':'
call check !LARIAT.!KHMATCH_OK !LARIAT.!KHMATCH_MISMATCH !LARIAT.!KHMATCH_MISSING, '0 1 2'
call check !LARIAT.!KHSTAT_FINE_ADD_TO_FILE !LARIAT.!KHSTAT_FINE !LARIAT.!KHSTAT_REJECT !LARIAT.!KHSTAT_DEFER, '0 1 2 3'
call check !LARIAT.!KHTYPE_UNKNOWN !LARIAT.!KHTYPE_RSA1 !LARIAT.!KHTYPE_RSA !LARIAT.!KHTYPE_DSS, '0 1 2 3'
say 'ok'
exit 0
