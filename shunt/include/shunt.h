/* Public declarations of libshunt that rexxsaa.h does not provide.
 *
 * libshunt exports the SAA REXX API under its standard names (declared by
 * rexxsaa.h) and forwards each call to the interpreter it loads at run time.
 * This header adds the four API functions that rexxsaa.h leaves out and the
 * bridge's own query.  Include rexxsaa.h (with INCL_REXXSAA) first.
 */
#ifndef SHUNT_H_INCLUDED
#define SHUNT_H_INCLUDED

#ifdef __cplusplus
extern "C" {
#endif

VOID APIENTRY RexxWaitForTermination(void);
APIRET APIENTRY RexxDidRexxTerminate(void);
APIRET APIENTRY RexxSetTrace(LONG pid, LONG tid);
APIRET APIENTRY RexxResetTrace(LONG pid, LONG tid);

/* 1 when the loaded interpreter offers RexxCallBack, 0 otherwise (also when
 * no interpreter could be loaded). */
int APIENTRY ShuntHaveRexxCallBack(void);

#ifdef __cplusplus
}
#endif

#endif
