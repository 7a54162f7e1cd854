-- Roles. kolva_user holds every privilege the reports need; the application logs in as
-- kolva_app, which does not inherit them: its objects become usable only after
-- "SET ROLE kolva_user". The login password is set by the deployment, never here.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kolva_user') THEN
        CREATE ROLE kolva_user NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kolva_app') THEN
        CREATE ROLE kolva_app LOGIN NOINHERIT;
    END IF;
END
$$;
ALTER ROLE kolva_app LOGIN NOINHERIT;
DO $$
BEGIN
    IF NOT pg_has_role('kolva_app', 'kolva_user', 'MEMBER') THEN
        GRANT kolva_user TO kolva_app;
    END IF;
END
$$;

-- Functions are executable by PUBLIC unless revoked.
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA kolva, kolva_pec, kolva_pcp, kolva_mat, kolva_fis, kolva_sessao,
    kolva_listas FROM PUBLIC;

GRANT USAGE ON SCHEMA kolva, kolva_pec, kolva_pcp, kolva_mat, kolva_fis TO kolva_user;
GRANT SELECT ON ALL TABLES IN SCHEMA kolva_pec, kolva_pcp, kolva_mat, kolva_fis TO kolva_user;
GRANT SELECT, INSERT, DELETE ON kolva.clausula_in TO kolva_user;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA kolva, kolva_pec, kolva_pcp, kolva_mat, kolva_fis
    TO kolva_user;
-- Only the token function that fills kolva.clausula_in.sessao; the token table stays hidden.
GRANT USAGE ON SCHEMA kolva_sessao TO kolva_user;
GRANT EXECUTE ON FUNCTION kolva_sessao.token() TO kolva_user;
-- The lists the routines read (their own rights: the routines run as the caller); what keeps
-- them runs as the owner, from the triggers.
GRANT USAGE ON SCHEMA kolva_listas TO kolva_user;
GRANT SELECT ON ALL TABLES IN SCHEMA kolva_listas TO kolva_user;
