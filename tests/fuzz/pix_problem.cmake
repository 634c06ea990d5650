# PIX PSP reply bodies with a PSP's secrets spliced in, taken as replies: refusals and error problems
# (properties in pix_problem.cpp), seeded with the bodies of pix_reply.
zp_fuzz(pix_problem SOURCES ${CMAKE_CURRENT_LIST_DIR}/pix_problem.cpp LIBS pix_client pixpack nlohmann_json::nlohmann_json)
