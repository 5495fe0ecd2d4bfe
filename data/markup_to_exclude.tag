; mark-up whose contents are left out of the texts
<script*>
</script>
<style*>
</style>
<note*>
</note>
<!--*-->
